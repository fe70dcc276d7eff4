#pragma once
// MessagePreview: the strip under a document's editor that plays the message as the board of
// the document's tab shows it, with the engines and the LED view of the emulator windows. Its
// bar holds the toggle "Предпросмотр" (off: only the toggle stays), the pause/play button and
// the line that says which kind of board it plays (or why it plays nothing); below it the LEDs,
// as large as the strip's width allows.
//
// It costs nothing while it cannot be seen: the frame timer runs (and the engine steps) only
// while the toggle is on, play is in force, the LEDs are shown, their window is not minimised
// and, in a document area, some part of them is not covered by the sub-windows above theirs;
// a picture that did not change is not painted again. A repaint of the LEDs (a covering window
// moved away), a show, a window state or an activation change look again, and so does every
// 25th tick while the frames run (a sub-window moved over them tells them nothing). UI thread
// only.

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "emulator/BoardPlayer.h"
#include "emulator/FramePacer.h"
#include "emulator/GlyphFonts.h"
#include "emulator/PreviewChoice.h"
#include "messages/Message.h"

class QLabel;
class QScrollArea;
class QToolButton;

namespace ornivel {

class LedMatrixView;

class MessagePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLedHeight = 160; // pixels of LEDs at most, whatever the width

    explicit MessagePreview(QWidget* parent = nullptr);
    ~MessagePreview() override;

    // Plays the message on the chosen kind of board from its first frame (an 8-row text screen
    // from the page that holds line startLine) and shows the choice's text. A board 16 dots high
    // needs the glyph fonts: they are read on the first such play (and again after a failure);
    // a file that cannot be read is said in place of the LEDs.
    void Play(const PreviewChoice& choice, const Message& message, int startLine);
    // What the strip says: the kind played, or why nothing plays.
    QString Text() const;
    // Whether LEDs play (a kind was chosen and, for 16 rows, the fonts were read).
    bool HasPlayer() const { return player_ != nullptr; }
    const BoardPlayer* Player() const { return player_.get(); }

    // The toggle: the strip's LEDs shown or only its toggle.
    void SetShown(bool shown);
    bool IsShown() const;
    void SetPaused(bool paused);
    bool IsPaused() const { return paused_; }

    // The frame timer runs.
    bool FramesRunning() const { return frameTimer_.isActive(); }
    // One tick of the frame loop at steady time nowNs: runs the frames that fell due and shows
    // the picture when one was drawn. Nothing while the frame timer is stopped.
    void Tick(long long nowNs);
    // Runs `frames` passes of the engine and shows the picture when one was drawn; true if so.
    bool RunFrames(int frames);
    // Engine frames run so far, and plays started (for tests and measuring).
    long long Steps() const { return steps_; }
    int Plays() const { return plays_; }
    LedMatrixView* View() const { return view_; }
    QToolButton* Toggle() const { return toggle_; }
    QToolButton* PauseButton() const { return pause_; }

    // Where the 16-row glyph fonts are looked for (DefaultFontSearchPath() unless set).
    void SetFontSearchPath(const QStringList& path) { fontSearchPath_ = path; }

Q_SIGNALS:
    // The operator turned the toggle on or off.
    void ShownToggled(bool shown);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Starts or stops the frame timer as the LEDs can be seen or not.
    void UpdateFrames();
    bool CanBeSeen() const;
    // Whether the LEDs' part in view (in their window's coordinates) is wholly covered by the
    // document area's sub-windows stacked above theirs.
    bool CoveredInDocumentArea(const QRect& seen) const;
    // Watches the window and the document sub-window the strip is in now.
    void WatchAncestors();
    void FitLeds();
    void ShowPicture();
    void ShowState();
    void SetText(const QString& text);

    QToolButton* toggle_;
    QToolButton* pause_;
    QLabel* text_;
    QScrollArea* area_;
    LedMatrixView* view_;
    QTimer frameTimer_;
    QTimer lookAgain_; // whether the LEDs can be seen, once the events that may change it are done
    FramePacer pacer_;
    GlyphFonts fonts_;
    bool fontsRead_ = false;
    QStringList fontSearchPath_;
    std::unique_ptr<BoardPlayer> player_;
    std::vector<std::uint8_t> picture_;
    bool paused_ = false;
    bool pictureStale_ = true; // the engine drew what the LEDs do not show yet
    long long steps_ = 0;
    long long ticks_ = 0;
    int plays_ = 0;
    QList<QPointer<QObject>> watched_; // the window, the sub-window, the document area
};

} // namespace ornivel
