#include "platform/drawing/LineBatcher.h"

#include "platform/contracts/Contract.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace platform::Drawing {

LineBatcher& LineBatcher::Shared()
{
    static LineBatcher batcher(Threading::WorkerPool::Shared());
    return batcher;
}

LineBatcher::LineBatcher(Threading::WorkerPool& workers)
    : workers(workers)
{
}

LineBatcher::~LineBatcher()
{
    if (lease.Lender()) GiveBack();
    workers.Abandon(batches); // none is left after a flush; their batches go with the store
}

void LineBatcher::CheckOwner() const
{
    SEGDRAW_CONTRACT(std::this_thread::get_id() == owner,
        "a line batcher is used by the thread that made it alone");
    SEGDRAW_CONTRACT(!Threading::InLoopsPartOfATurn(),
        "nothing that the message loop runs in a turn calls into the drawing");
}

// Every change comes here: the lines queued so far go on the pixels they were queued for, which
// go back to their target if another is drawn on now or it wants them back.
void LineBatcher::Meet(LineTarget& lineTarget, std::uint32_t argb)
{
    if (lease.Lender() && !lease.Holds(lineTarget))
        GiveBack();
    else
        PutQueued();
    colour = argb;
    if (!lease.Lender()) lease.Borrow(lineTarget);
    MakeMasks();
}

std::size_t LineBatcher::BytesOnEveryCore(unsigned workers, std::size_t pixels)
{
    const std::size_t batches = CopiedBatches(workers) + 1; // and the one being filled
    return MaskBudget::Bytes(workers + 1, pixels) + batches * kBatchLines * sizeof(BatchedLine);
}

void LineBatcher::MakeMasks()
{
    workers.Start(); // so that the threads there are to be are known
    maskedThreads = workers.ThreadIndices();
    const PixelBuffer pixels = lease.Pixels();
    parallel = MaskBudget::Make(masks, maskedThreads, pixels.width, pixels.height);
    if (!parallel) return;
    try {
        filling.reserve(kBatchLines);
    } catch (const std::bad_alloc&) {
        parallel = false; // every line is drawn at once, here
        masks.Clear();
    }
}

void LineBatcher::DrawSlowly(LineTarget& lineTarget, std::uint32_t argb, BatchedLine line)
{
    CheckOwner();
    if (Changed(lineTarget, argb)) Meet(lineTarget, argb);
    if (!parallel) {
        DrawHere(line);
        return;
    }
    filling.push_back(line);
    if (filling.size() >= kBatchLines) Submit();
}

void LineBatcher::DrawRun(LineTarget& lineTarget, std::uint32_t argb,
    std::span<const std::int32_t> lines, Threading::Lease keeps)
{
    CheckOwner();
    SEGDRAW_CONTRACT(lines.size() % 4 == 0, "a run of lines holds four values a line");
    if (lines.empty()) return;
    if (Changed(lineTarget, argb)) Meet(lineTarget, argb);
    if (parallel && keeps) {
        // Views of a batch at most, as even as the run allows: none is short but a short run.
        const std::size_t count = lines.size() / 4;
        const std::size_t views = (count + kBatchLines - 1) / kBatchLines;
        std::size_t from = 0;
        for (std::size_t view = 1; view <= views; ++view) {
            const std::size_t to = count * view / views;
            SubmitView(lines.subspan(4 * from, 4 * (to - from)), keeps);
            from = to;
        }
        return;
    }
    std::size_t i = 0;
    static_assert(sizeof(BatchedLine) == 4 * sizeof(std::int32_t));
    if (parallel) {
        while (i + 3 < lines.size()) {
            const std::size_t count
                = std::min(kBatchLines - filling.size(), (lines.size() - i) / 4);
            const std::size_t had = filling.size();
            filling.resize(had + count);
            std::memcpy(filling.data() + had, lines.data() + i, count * sizeof(BatchedLine));
            i += 4 * count;
            if (filling.size() >= kBatchLines) Submit();
        }
        return;
    }
    for (; i + 3 < lines.size(); i += 4)
        DrawHere({ lines[i], lines[i + 1], lines[i + 2], lines[i + 3] });
}

namespace {

// Lines `lineAt(0)` to `lineAt(count - 1)` drawn into the mask, their bounds gathered here and
// marked once: a mask's bounds sit beside other masks' state, which other workers write, and a
// store a line there made every worker wait for the others' caches.
template <class LineAt>
void DrawIntoMask(Masks::Mask& mask, LineScale scale, std::size_t count, const LineAt& lineAt)
{
    const MaskBuffer buffer = mask.Buffer();
    PixelRect drawn;
    for (std::size_t i = 0; i < count; ++i) {
        const BatchedLine line = lineAt(i);
        drawn
            = drawn.United(RasterScaledLine(buffer, 1, scale, line.x1, line.y1, line.x2, line.y2));
    }
    mask.Marked(drawn);
}

} // namespace

void LineBatcher::DrawBatch(const Batch& batch, Masks::Mask& mask) const
{
    DrawIntoMask(mask, lease.Scale(), batch.size(), [&](std::size_t i) { return batch[i]; });
}

void LineBatcher::DrawValues(std::span<const std::int32_t> values, Masks::Mask& mask) const
{
    DrawIntoMask(mask, lease.Scale(), values.size() / 4, [&](std::size_t i) {
        return BatchedLine { values[4 * i], values[4 * i + 1], values[4 * i + 2],
            values[4 * i + 3] };
    });
}

void LineBatcher::DrawValuesHere(std::span<const std::int32_t> values)
{
    const Masks::Held mask(masks, workers.OwnerIndex());
    DrawValues(values, *mask);
}

void LineBatcher::SubmitView(std::span<const std::int32_t> view, const Threading::Lease& keeps)
{
    unmerged = true;
    // Enough is queued to keep every worker busy: this one is drawn here, meanwhile.
    if (EnoughInFlight()) {
        DrawValuesHere(view);
        return;
    }
    viewsOut.fetch_add(1, std::memory_order_relaxed);
    try {
        // The lease ends with the job, once its lines are drawn.
        workers.Submit(batches, [this, view, keeps](unsigned thread) {
            {
                const Masks::Held mask(masks, thread);
                DrawValues(view, *mask);
            }
            viewsOut.fetch_sub(1, std::memory_order_release);
        });
    } catch (const std::bad_alloc&) {
        viewsOut.fetch_sub(1, std::memory_order_relaxed);
        DrawValuesHere(view);
    }
}

void LineBatcher::DrawFillingHere()
{
    {
        const Masks::Held mask(masks, workers.OwnerIndex());
        DrawBatch(filling, *mask);
    }
    filling.clear();
    unmerged = true;
}

void LineBatcher::Submit()
{
    fillingWaited = false;
    // Enough is queued to keep every worker busy, or every batch of copied lines is out: this
    // one is drawn here, meanwhile.
    if (EnoughInFlight() || store.Out() >= CopiedBatches(workers.Workers())) {
        DrawFillingHere();
        return;
    }
    Batch* batch;
    try {
        batch = &store.Take();
    } catch (const std::bad_alloc&) {
        DrawFillingHere();
        return;
    }
    std::swap(*batch, filling); // the spare's room, kept from batch to batch, is filled next
    unmerged = true;
    workers.Submit(batches, [this, batch](unsigned thread) {
        {
            const Masks::Held mask(masks, thread);
            DrawBatch(*batch, *mask);
        }
        store.GiveBack(*batch);
    });
}

void LineBatcher::Prepare(LineTarget& lineTarget) noexcept
{
    CheckOwner();
    try {
        Meet(lineTarget, colour);
        if (parallel) {
            masks.TouchPages();
            store.Ready(CopiedBatches(workers.Workers()));
        }
    } catch (const std::bad_alloc&) {
        // Left for the lines to make when they come, or to do without.
    }
    if (&lineTarget == lease.Lender()) GiveBack();
}

void LineBatcher::Flush()
{
    CheckOwner();
    if (lease.Lender()) PutQueued();
}

void LineBatcher::Release(LineTarget& lineTarget)
{
    CheckOwner();
    if (&lineTarget == lease.Lender()) GiveBack();
}

void LineBatcher::Present(Threading::Step step) noexcept
{
    CheckOwner();
    if (!lease.Lender()) return;
    // A target that wants its pixels back has them now; the next line lends them again.
    if (lease.WantedBack()) {
        GiveBack();
        return;
    }
    // The work waits for data, and the workers for lines: every line queued so far shows now.
    if (step == Threading::Step::Wait) {
        PutQueued();
        return;
    }
    if (parallel) {
        // Lines that have waited a turn in a batch not yet full are drawn here.
        if (fillingWaited) DrawFillingOnPixels();
        fillingWaited = !filling.empty();
        lease.Drawn(masks.MergeFree(lease.Pixels(), colour));
    }
    lease.Tell();
}

void LineBatcher::PutQueued()
{
    if (unmerged) {
        workers.Wait(batches); // the batches no worker has started are drawn here meanwhile
        unmerged = false;
        lease.Drawn(masks.MergeAll(lease.Pixels(), colour));
    }
    DrawFillingOnPixels(); // too few to hand over
    lease.Tell();
}

void LineBatcher::GiveBack()
{
    PutQueued();
    lease.GiveBack();
}

void LineBatcher::DrawFillingOnPixels()
{
    for (const BatchedLine& line : filling)
        DrawHere(line);
    filling.clear();
    fillingWaited = false;
}

} // namespace platform::Drawing
