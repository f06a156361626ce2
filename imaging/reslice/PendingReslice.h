#pragma once

#include "imaging/core/WorkerPool.h"
#include "imaging/reslice/ResliceKernel.h"

#include <QImage>

#include <functional>
#include <memory>

namespace velk::img {

// A reslice running on the reslice threads while its caller goes on. take() waits for the
// picture; a handle dropped before that waits too, as the threads write into its picture.
class PendingReslice {
public:
    PendingReslice() = default;
    // A picture that needed no reslice: take() returns it as it is.
    explicit PendingReslice(QImage ready) : ready_(std::move(ready)), holds_(true) {}
    // Starts the job's rows into picture, which has the job's size.
    PendingReslice(const ResliceJob& job, QImage picture);
    PendingReslice(PendingReslice&& other) noexcept;
    PendingReslice& operator=(PendingReslice&& other) noexcept;
    ~PendingReslice();

    // Whether a picture is still to be taken.
    bool holdsPicture() const { return holds_; }
    // Waits for the picture and hands it over; the handle holds none afterwards.
    QImage take();

private:
    struct Work {
        Work(const ResliceJob& job, QImage into)
            : kernel(job),
              picture(std::move(into)),
              bits(picture.bits()),
              bytesPerLine(picture.bytesPerLine()) {}
        ResliceKernel kernel;
        QImage picture;
        unsigned char* bits;
        qsizetype bytesPerLine;
        std::function<void(int)> band;
        WorkerPool::Ticket ticket = 0;
    };

    void finish();

    std::unique_ptr<Work> work_;
    QImage ready_;
    bool holds_ = false;
};

}  // namespace velk::img
