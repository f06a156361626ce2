/*
 * These tests cover the direction of a guide line in a view and the text and log fields that
 * describe a rotation step. MprLineDirectionInView works on plain bases; the text and field
 * functions read an MprState after its guides were turned. TraceMprRotation writes such fields to
 * the log if an environment variable switches it on. The last test depends on making the first
 * trace call of the process, since that call fixes the switch.
 */
#include "viewer/mpr/MprLineDirection.h"
#include "viewer/mpr/MprRotationTrace.h"

#include "core/Logger.h"
#include "mpr_views_fixture.h"
#include "testsupport/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <numbers>

namespace velk {
namespace {

using img::Vec3;
using test::MprViews;

constexpr double kDegree = std::numbers::pi / 180.0;

// The standard planes: axial u = x, v = -y; coronal u = x, v = z; sagittal u = y, v = z.
MprPlaneBases Standard() {
    return {PlaneBasis{{1, 0, 0}, {0, -1, 0}}, PlaneBasis{{1, 0, 0}, {0, 0, 1}},
            PlaneBasis{{0, 1, 0}, {0, 0, 1}}};
}

TEST(MprLineDirection, DirectionOfTheOtherPlaneInTheOwnView) {
    struct Case {
        MprPlane own;
        MprPlane other;
        double x, y;
        bool valid;
    };
    const MprPlaneBases bases = Standard();
    // The values agree with the cross product of the own normal and the other normal, with y
    // counted downwards. For axial and sagittal, (0,0,-1) x (1,0,0) = (0,-1,0), which is +1 along
    // the axial v = -y and so y = -1. A plane paired with itself has no line and gives (1, 0)
    // marked invalid.
    for (const Case& c : {Case{MprPlane::Axial, MprPlane::Coronal, -1, 0, true},
                          Case{MprPlane::Axial, MprPlane::Sagittal, 0, -1, true},
                          Case{MprPlane::Coronal, MprPlane::Axial, 1, 0, true},
                          Case{MprPlane::Sagittal, MprPlane::Coronal, 0, 1, true},
                          Case{MprPlane::Coronal, MprPlane::Coronal, 1, 0, false}}) {
        const MprLineDirection d =
            MprLineDirectionInView(bases, c.own, bases[MprPlaneIndex(c.own)], c.other);
        EXPECT_EQ(d.valid, c.valid);
        EXPECT_NEAR(d.x, c.x, 1e-15);
        EXPECT_NEAR(d.y, c.y, 1e-15);
    }
    MprPlaneBases degenerate = bases;
    // Zero axes give a zero normal, so there is no line of intersection to find.
    degenerate[2] = {};
    EXPECT_FALSE(
        MprLineDirectionInView(degenerate, MprPlane::Axial, bases[0], MprPlane::Sagittal).valid);
}

TEST(MprRotationTrace, BasisTextGivesTheGuideAnglesInTheAxialView) {
    MprViews views;
    EXPECT_EQ(MprRotationBasisText(views.state), "<no basis>");
    views.zoomOffCentre(4.0);
    ASSERT_TRUE(views.state.captureMprOrthogonalBaseline());
    // Guide lines have no front or back, so angles are given within a half turn: the coronal
    // direction (-1, 0) reads as 0, not 180.
    EXPECT_EQ(MprRotationBasisText(views.state), "coronal=0.00 sagittal=90.00");
    // A turn of the axial guides by +10 degrees of screen angle shows as such.
    ASSERT_TRUE(views.state.rotateGuides(MprPlane::Axial, 10 * kDegree));
    EXPECT_EQ(MprRotationBasisText(views.state), "coronal=10.00 sagittal=100.00");
    // 10 + 175 = 185 and 100 + 175 = 275 degrees, which come out as 5 and 95 once a half turn is
    // taken off.
    ASSERT_TRUE(views.state.rotateGuides(MprPlane::Axial, 175 * kDegree));
    EXPECT_EQ(MprRotationBasisText(views.state), "coronal=5.00 sagittal=95.00");
    views.state.resetViewerState();
    EXPECT_EQ(MprRotationBasisText(views.state), "<no basis>");
}

TEST(MprRotationTrace, FieldsOfOneRotationStep) {
    // Voxel layers every 0.5, 0.25 and 0.125 mm through the origin, so that the crosshair below
    // lies on a slice of every view and is kept as given.
    MprViews views(img::ImageGeometry({-10, -10, -10}, img::Mat3::identity(), {0.5, 0.25, 0.125},
                                      {41, 81, 161}));
    // The voxel indices are whole numbers: 11.5 / 0.5 = 23, 12.25 / 0.25 = 49 and 6.875 / 0.125 =
    // 55.
    views.state.applyCrosshairPosition({1.5, 2.25, -3.125});
    ASSERT_TRUE(views.state.rotateGuides(MprPlane::Axial, 10 * kDegree));
    // The drag angle is traced as given, converted to degrees. It is not derived from the state,
    // which was turned by +10.
    const LogFields fields = MprRotationTraceFields(views.state, MprPlane::Axial, -10 * kDegree);
    EXPECT_EQ(fields.at("source"), "axial");
    EXPECT_EQ(fields.at("dragDeg"), "-10.000000");
    EXPECT_EQ(fields.at("hasAxes"), "1");
    EXPECT_EQ(fields.at("axialGuideDeg"), "coronal=10.00 sagittal=100.00");
    EXPECT_EQ(fields.at("focalPoint"), "[1.500 2.250 -3.125]");
    // The axial axes are still the standard ones because the turn was made with the axial guides;
    // only the other two planes moved.
    EXPECT_EQ(fields.at("axial.stored0"), "[1.0000 0.0000 0.0000]");
    EXPECT_EQ(fields.at("axial.live0"), "[1.0000 0.0000 0.0000]");
    for (const char* plane : {"axial", "coronal", "sagittal"}) {
        for (const char* field :
             {".stored0", ".stored1", ".live0", ".live1", ".liveNormal", ".storedVsLiveDeg"}) {
            EXPECT_TRUE(fields.count(std::string(plane) + field)) << plane << field;
        }
        // Zero means that the renderer shows exactly the plane the state has stored.
        EXPECT_EQ(fields.at(std::string(plane) + ".storedVsLiveDeg"), "0.000000") << plane;
    }
    // Six fields for each of three planes, plus source, dragDeg, hasAxes, axialGuideDeg and
    // focalPoint, make 23. A new field has to be counted here.
    EXPECT_EQ(fields.size(), 3 * 6 + 5u);
}

TEST(MprRotationTrace, WithoutBasisOrViewsOnlyWhatExistsIsTraced) {
    MprViews views;
    // With no basis the stored axes are left out, and with no sagittal view its live axes are too.
    // The other views still give their live fields.
    views.state.setView(MprPlane::Sagittal, nullptr);
    const LogFields fields = MprRotationTraceFields(views.state, MprPlane::Coronal, 0.5);
    EXPECT_EQ(fields.at("source"), "coronal");
    EXPECT_EQ(fields.at("hasAxes"), "0");
    EXPECT_EQ(fields.at("axialGuideDeg"), "<no basis>");
    EXPECT_FALSE(fields.count("axial.stored0"));
    EXPECT_FALSE(fields.count("sagittal.live0"));
    // Against a zero stored axis the angle is acos(0).
    EXPECT_EQ(fields.at("coronal.storedVsLiveDeg"), "90.000000");
    // A value outside the three planes gets a placeholder name instead of failing.
    EXPECT_EQ(MprRotationTraceFields(views.state, static_cast<MprPlane>(7), 0).at("source"), "?");
}

TEST(MprRotationTrace, TheSwitchIsANonZeroInteger) {
    struct Case {
        const char* value;
        bool on;
    };
    // Text that is not a number counts as off and a negative number as on. ReadMprTraceSwitch
    // reads the variable afresh at each call, otherwise the later cases could not differ from the
    // first.
    for (const Case& c : {Case{nullptr, false}, Case{"0", false}, Case{"yes", false},
                          Case{"", false}, Case{"1", true}, Case{"-2", true}}) {
        // A null value stands for an unset variable, which setenv cannot express.
        if (c.value != nullptr) {
            ::setenv("VELK_MPR_TRACE", c.value, 1);
        } else {
            ::unsetenv("VELK_MPR_TRACE");
        }
        EXPECT_EQ(ReadMprTraceSwitch(), c.on) << (c.value ? c.value : "unset");
    }
    ::unsetenv("VELK_MPR_TRACE");
}

// The switch is read once per process: the first trace call decides.
TEST(MprRotationTrace, TheSwitchIsReadAtTheFirstTraceOnly) {
    auto sink = std::make_shared<test::MemoryLogSink>();
    Logger::Instance().AddSink(sink);
    MprViews views;
    views.zoomOffCentre(4.0);
    ASSERT_TRUE(views.state.rotateGuides(MprPlane::Sagittal, 10 * kDegree));
    ::setenv("VELK_MPR_TRACE", "1", 1);
    // An earlier trace call with the variable unset would have fixed the switch to off, and no
    // line would be written here. The second call still writes although the variable is now 0.
    TraceMprRotation(views.state, MprPlane::Sagittal, -10 * kDegree);
    ::setenv("VELK_MPR_TRACE", "0", 1);
    TraceMprRotation(views.state, MprPlane::Sagittal, -10 * kDegree);
    ::unsetenv("VELK_MPR_TRACE");
    std::vector<std::string> steps;
    for (const std::string& line : sink->lines) {
        // The sink receives whatever is logged while it is attached, so only the lines of rotation
        // steps are counted.
        if (line.find("\"rotation step\"") != std::string::npos) steps.push_back(line);
    }
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_NE(steps[0].find("\"MprRotation\""), std::string::npos);
    EXPECT_NE(steps[0].find("\"source\":\"sagittal\""), std::string::npos);
    EXPECT_NE(steps[0].find("\"dragDeg\":\"-10.000000\""), std::string::npos);
}

}  // namespace
}  // namespace velk
