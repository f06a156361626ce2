/*
 * Assembles the 3D viewport from top to bottom: a header with the study line and controls, the 3D
 * view or a notice in its place, and a status line. The constructor builds the parts in that order
 * and ends in the state without a study. Whether view_ is set decides both what fills the middle
 * and which idle text the status line shows. The controls have no handlers here; other code
 * reaches them through the accessors and connects them.
 */
#include "viewer/viewports/Volume3DPanel.h"

#include "imaging/volume3d/VolumeView3D.h"
#include "viewer/chrome/ToolIcons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <vtkRenderer.h>

#include <initializer_list>
#include <utility>

namespace velk {

namespace {

// The frame rule selects by object name, so it styles the panel itself and not other frames inside
// it. The QLabel rule reaches the labels below, which override parts of it with their own sheets.
constexpr const char* kPanelStyle =
    "QFrame#volume3DPanel { background: #061426; border: 1px solid #1D4F7A; border-radius: "
    "10px; }QLabel { color: #DCEEFF; background: transparent; border: none; }";
constexpr const char* kHeaderStyle =
    "QWidget#volume3DHeader { background: #0A2745; border: none; border-radius: 9px; "
    "}QPushButton { background:#102F4E; color:#E7F5FF; border:1px solid #2C587C; "
    "border-radius:6px; padding:4px 7px; font-size:9px; font-weight:700; }QPushButton:hover { "
    "background:#164064; border-color:#58CDE6; }QPushButton:checked { background:#00AFCF; "
    "color:#03263D; border-color:#60E2F7; }QComboBox { background:#102F4E; color:#E7F5FF; "
    "border:1px solid #2C587C; border-radius:6px; padding:3px 6px; font-size:9px; "
    "}QComboBox:disabled, QPushButton:disabled { color:#65829A; border-color:#1D3A52; "
    "background:#0C263E; }";
constexpr const char* kNoStudyText = "No study loaded";

// Each item carries a number as its item data, apart from its row. The first item added becomes
// the current one, so the box starts on the first entry of the list.
QComboBox* MakeComboBox(const QString& tooltip,
                        std::initializer_list<std::pair<const char*, int>> items, int minimumWidth,
                        QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setToolTip(tooltip);
    for (const auto& [text, data] : items) box->addItem(QString::fromUtf8(text), data);
    box->setMinimumWidth(minimumWidth);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return box;
}

// The button has an icon and no text, so the tooltip is the only wording that tells the user what
// it does.
QPushButton* MakeIconButton(const QString& icon, const QString& tooltip, bool checkable,
                            QWidget* parent) {
    auto* button = new QPushButton(LoadToolIcon(icon), QString(), parent);
    button->setToolTip(tooltip);
    button->setCheckable(checkable);
    button->setIconSize({15, 15});
    button->setFixedSize(30, 26);
    return button;
}

}  // namespace

Volume3DPanel::Volume3DPanel(bool openGlAvailable, QWidget* parent) : QFrame(parent) {
    setObjectName("volume3DPanel");
    setStyleSheet(kPanelStyle);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader(), 0);
    // The stretch of 1 gives the spare height to the render area; the header and the status line,
    // with 0, keep to their own height.
    layout->addWidget(buildRenderArea(openGlAvailable), 1);
    // idleInfoText() looks at view_, so the render area has to be built first. Before that, the
    // text would say that OpenGL is missing even where it is available.
    infoLabel_ = new QLabel(idleInfoText(), this);
    infoLabel_->setAlignment(Qt::AlignCenter);
    infoLabel_->setStyleSheet(
        "QLabel { background: #081D33; color: #8FB7D8; padding: 5px; font-size: 10px; }");
    layout->addWidget(infoLabel_, 0);
    // Comes last because it writes to the header's controls and to both labels, which are null
    // until the steps above have made them.
    showNoStudy();
}

// Fills the member pointers of the header label and the controls as it goes. The widgets belong to
// the header, which the caller puts into the panel's layout.
QWidget* Volume3DPanel::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName("volume3DHeader");
    header->setStyleSheet(kHeaderStyle);
    auto* rows = new QVBoxLayout(header);
    rows->setContentsMargins(10, 6, 10, 7);
    rows->setSpacing(5);

    auto* titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    auto* title = new QLabel("3D VOLUME", header);
    title->setStyleSheet("QLabel { color: #72E7FF; font-weight: 800; letter-spacing: 1px; }");
    titleRow->addWidget(title, 0);
    headerLabel_ = new QLabel(kNoStudyText, header);
    headerLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headerLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The study line is long; it is cut rather than widen the panel's column of the grid.
    headerLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerLabel_->setStyleSheet("QLabel { color: #B9D3EC; font-size: 11px; }");
    // The label's size policy ignores its size hint, so this stretch is what gives it the width
    // left beside the title.
    titleRow->addWidget(headerLabel_, 1);
    rows->addLayout(titleRow);

    auto* controls = new QHBoxLayout();
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(5);
    renderingButton_ = new QPushButton("3D", header);
    renderingButton_->setCheckable(true);
    renderingButton_->setFixedWidth(46);
    renderingButton_->setToolTip("Enable or disable GPU volume rendering");
    controls->addWidget(renderingButton_);
    // The data numbers skip 3, so row and data part ways after the third item: "CT Bone" is row 3
    // but carries 4. Code that needs the preset has to read the item data, not the row.
    transferFunctionBox_ = MakeComboBox("3D transfer-function preset",
                                        {{"CT Default", 0},
                                         {"CT B/W", 1},
                                         {"CT Thorax", 2},
                                         {"CT Bone", 4},
                                         {"CT Bone Edge", 5},
                                         {"CT Cardiac", 6},
                                         {"MR / Generic", 7}},
                                        82, header);
    // Stretch 2 here against 1 for the blend box: when the fixed-width buttons leave 270 pixels
    // for the two, they get about 180 and 90.
    controls->addWidget(transferFunctionBox_, 2);
    blendModeBox_ =
        MakeComboBox("3D volume blend mode",
                     {{"Composite", 0}, {"MIP", 1}, {"MinIP", 2}, {"Average", 3}}, 76, header);
    controls->addWidget(blendModeBox_, 1);
    maximiseButton_ = MakeIconButton("fit", "Maximize or restore the 3D viewport", true, header);
    controls->addWidget(maximiseButton_);
    resetButton_ = MakeIconButton("reset", "Reset the 3D camera", false, header);
    controls->addWidget(resetButton_);
    rows->addLayout(controls);
    return header;
}

// The only place that sets view_. Without OpenGL it stays null, which is what hasView() reports,
// and the returned notice has the same minimum size as the view would have.
QWidget* Volume3DPanel::buildRenderArea(bool openGlAvailable) {
    if (openGlAvailable) {
        view_ = new img::VolumeView3D(this);
        view_->setObjectName("3D");
        view_->setMinimumSize(320, 320);
        view_->setCursor(Qt::OpenHandCursor);
        view_->renderer()->GradientBackgroundOn();
        view_->renderer()->SetBackground(0.018, 0.055, 0.102);
        view_->renderer()->SetBackground2(0.055, 0.145, 0.235);
        return view_;
    }
    auto* notice = new QLabel("3D view unavailable", this);
    notice->setObjectName("volume3DUnavailable");
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    notice->setMinimumSize(320, 320);
    notice->setStyleSheet("QLabel { color: #8FB7D8; font-size: 11px; padding: 20px; }");
    return notice;
}

// Leaves the two combo boxes on their current choice and only disables them.
void Volume3DPanel::showNoStudy() {
    for (QPushButton* toggle : {renderingButton_, maximiseButton_}) {
        // Unchecking a checked button emits toggled, which would run the connected handlers as if
        // the user had clicked. The blocker lasts for one pass of the loop.
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(false);
        toggle->setEnabled(false);
    }
    resetButton_->setEnabled(false);
    transferFunctionBox_->setEnabled(false);
    blendModeBox_->setEnabled(false);
    showIdleTexts();
}

void Volume3DPanel::showIdleTexts() {
    headerLabel_->setText(kNoStudyText);
    // Cleared along with the text, so that a tooltip set for an earlier study does not stay
    // behind.
    headerLabel_->setToolTip(QString());
    infoLabel_->setText(idleInfoText());
}

QString Volume3DPanel::idleInfoText() const {
    return hasView() ? kReadyText : kUnavailableText;
}

}  // namespace velk
