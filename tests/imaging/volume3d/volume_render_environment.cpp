#include "volume_render_xvfb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

namespace {

// Every render test process draws on an X server of its own, through the xcb platform.
class XvfbEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(server_.start()) << "Xvfb did not start";
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }

    void TearDown() override {
        app_.reset();
        server_.stop();
    }

private:
    velk::test::XvfbServer server_;
    int argc_ = 1;
    char name_[32] = "velk_imaging_render_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

const testing::Environment* const kXvfb = testing::AddGlobalTestEnvironment(new XvfbEnvironment);

}  // namespace
