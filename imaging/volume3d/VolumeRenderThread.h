#pragma once

#include "imaging/volume3d/VolumeFrameRequest.h"

#include <QImage>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QOffscreenSurface;

namespace velk::img {

// A frame drawn for a request.
struct VolumeFrame {
    std::uint64_t serial = 0;
    QImage picture;
};

// Draws the 3D view's frames on a thread of its own, so that uploading the volume and ray
// casting never hold the GUI thread. Only the newest request waits: one that arrives while a
// frame is drawn replaces the one still waiting. Every VTK and GL object of the drawing lives
// on that thread; delivered runs on the GUI thread with each finished frame.
class VolumeRenderThread : public QObject {
public:
    // Whether this process can draw off the GUI thread at all: an X display and a GL that
    // allows contexts on other threads.
    static bool isSupported();

    explicit VolumeRenderThread(std::function<void(VolumeFrame)> delivered);
    ~VolumeRenderThread() override;

    void request(VolumeFrameRequest request);
    // Until the thread's context exists, neither is true.
    bool isRendering() const { return state_ == State::Rendering; }
    bool hasFailed() const { return state_ == State::Failed; }

private:
    enum class State { Starting, Rendering, Failed };
    void run();
    void drawUntilStopped();

    std::function<void(VolumeFrame)> delivered_;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<VolumeFrameRequest> pending_;
    bool stopping_ = false;
    std::atomic<State> state_{State::Starting};
    std::thread thread_;
};

}  // namespace velk::img
