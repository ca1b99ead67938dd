#pragma once
// Which inner loop the line rasterisers step with. Both set the same pixels; the choice is for
// speed alone, and for tests that hold each loop to the model on any machine that has it.

namespace platform::Drawing {

enum class StepPath {
    Fastest, // the vector loop where the processor has its instructions, else the plain one
    Plain, // any processor
    Vector, // AVX-512; the plain loop where the processor lacks it
};

// Whether this processor (and its system) runs StepPath::Vector's instructions.
bool HasVectorSteps();

} // namespace platform::Drawing
