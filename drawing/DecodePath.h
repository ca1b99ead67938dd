#pragma once
// Which loop decodes the slices of the point file. Both read every value and stop at every
// failed read exactly alike; the choice is for speed alone, and for tests and the fuzz target
// that hold each loop to the reading rules on any machine that has it.

namespace drawing {

enum class DecodePath {
    Fastest, // the vector loop where the processor has its instructions, else the plain one
    Plain, // any processor
    Vector, // AVX-512 with its byte permutes; the plain loop where the processor lacks them
};

// Whether this processor (and its system) runs DecodePath::Vector's instructions.
bool HasVectorDecoding();

// The loop that the slices started from now on decode with; DecodePath::Fastest until set.
// Set it while no stream is reading.
void UseDecodePath(DecodePath path);
DecodePath DecodePathInUse();

} // namespace drawing
