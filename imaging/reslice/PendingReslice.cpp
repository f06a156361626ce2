/*
 * Splits a reslice into bands of rows on the worker pool and collects the picture when they are
 * done. The bands write through a raw pointer into the picture held by Work, so finish() waits for
 * the ticket before it moves the picture out and frees Work. take(), move assignment and the
 * destructor all go through it.
 */
#include "imaging/reslice/PendingReslice.h"

#include "imaging/reslice/RowBands.h"

#include <utility>

namespace velk::img {

PendingReslice::PendingReslice(const ResliceJob& job, QImage picture)
    : work_(std::make_unique<Work>(job, std::move(picture))), holds_(true) {
    WorkerPool& pool = WorkerPool::instance();
    Work& work = *work_;
    const RowBands bands = RowBands::of(job.height, pool);
    // Captures the heap-allocated Work, not the handle, so the handle can move while bands run.
    work.band = [&work, bands](int band) {
        work.kernel.rows(bands.firstRow(band), bands.endRow(band), work.bits, work.bytesPerLine);
    };
    work.ticket = pool.start(bands.count, work.band);
}

PendingReslice::PendingReslice(PendingReslice&& other) noexcept
    : work_(std::move(other.work_)),
      ready_(std::move(other.ready_)),
      holds_(std::exchange(other.holds_, false)) {}

PendingReslice& PendingReslice::operator=(PendingReslice&& other) noexcept {
    if (this != &other) {
        finish();
        work_ = std::move(other.work_);
        ready_ = std::move(other.ready_);
        holds_ = std::exchange(other.holds_, false);
    }
    return *this;
}

PendingReslice::~PendingReslice() {
    finish();
}

void PendingReslice::finish() {
    if (work_ != nullptr) {
        WorkerPool::instance().finish(work_->ticket);
        ready_ = std::move(work_->picture);
        work_.reset();
    }
}

QImage PendingReslice::take() {
    finish();
    holds_ = false;
    return std::move(ready_);
}

}  // namespace velk::img
