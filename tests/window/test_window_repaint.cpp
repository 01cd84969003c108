// The window repaints only where controls changed: what it shows must still
// be, pixel for pixel, the playfield drawn afresh.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <memory>

#include "game/frmzorbin.h"
#include "window/game_window.h"
#include "window_fixture.h"

namespace zorbin {
namespace {

// Collects the regions the playfield is asked to paint.
class PaintSpy : public QObject {
 public:
  QRegion painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

class RepaintTest : public WindowFixture {
 protected:
  RepaintTest() : WindowFixture(11) {}

  void SetUp() override {
    WindowFixture::SetUp();
    activate();
    ASSERT_EQ(view->size(), QSize(kPlayfieldWidth, kPlayfieldHeight));
    view->installEventFilter(&spy);
    QApplication::processEvents();
  }

  // Runs the window's events and returns the region painted meanwhile.
  QRegion paint() {
    spy.painted = QRegion();
    QApplication::processEvents();
    return spy.painted;
  }

  // What the window's backing store holds where the playfield is: what
  // goes to the screen, painted or put there straight.
  QImage shown() const {
    auto* image = dynamic_cast<QImage*>(view->backingStore()->paintDevice());
    if (image == nullptr) return {};
    const QPoint at = view->mapTo(view->window(), QPoint(0, 0));
    return image->copy(QRect(at, view->size())).convertToFormat(QImage::Format_RGB32);
  }

  PaintSpy spy;
};

// The pixels of a picture at (left, top) twips, at 1x.
QRect at(std::int32_t left, std::int32_t top) {
  const PixelRect r = picture_rect(left, top);
  return QRect(r.x, r.y, r.width, r.height);
}

// The pixels where two images differ.
QRegion changed(const QImage& a, const QImage& b) {
  QRegion out;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) out += QRect(x, y, 1, 1);
    }
  }
  return out;
}

TEST_F(RepaintTest, AMovedPictureGoesStraightToTheScreenInItsOldAndNewPlacesOnly) {
  const QImage was = shown();
  ASSERT_EQ(was, win->render());
  Image& girder = form.Imgtaso[0];  // at (0, 1820) twips
  const QRect before = at(girder.Left, girder.Top);
  girder.Left = 3000;
  girder.Top = 4500;
  const QRect after = at(girder.Left, girder.Top);
  win->advanceToClock();

  // No label there: no paint event, the backing store changed at once.
  const QImage now = shown();
  EXPECT_TRUE(paint().isEmpty());
  const QRegion diff = changed(was, now);
  EXPECT_TRUE(diff.intersects(before));
  EXPECT_TRUE(diff.intersects(after));
  EXPECT_TRUE((diff - QRegion(before) - QRegion(after)).isEmpty())
      << diff.boundingRect().x() << "," << diff.boundingRect().y() << " "
      << diff.boundingRect().width() << "x" << diff.boundingRect().height();
  EXPECT_EQ(now, win->render());
}

// At a size between whole scales and at a whole scale above 1x the moved
// pictures go straight to the screen too, and it shows what a paint of the
// whole playfield shows.
TEST_F(RepaintTest, AtOtherScalesTheScreenShowsWhatAWholePaintShows) {
  for (const QSize size : {QSize(1000, 800), QSize(1300, 1010), QSize(400, 320)}) {
    view->window()->resize(size + (view->window()->size() - view->size()));
    QApplication::processEvents();
    paint();
    Image& girder = form.Imgtaso[0];
    girder.Left = girder.Left == 3000 ? 600 : 3000;
    girder.Top = 4500;
    win->advanceToClock();
    const QImage straight = shown();
    EXPECT_TRUE(paint().isEmpty()) << size.width();
    view->repaint();
    EXPECT_EQ(straight, shown()) << size.width() << "x" << size.height();
  }
}

TEST_F(RepaintTest, ALabelRepaintsItsBoxAndAHiddenChangeNothing) {
  win->startAction()->trigger();
  paint();
  form.Lblscore2.Caption = " 123450";
  win->advanceToClock();
  const QRegion painted = paint();
  EXPECT_FALSE(painted.isEmpty());
  EXPECT_LT(painted.boundingRect().width(), kPlayfieldWidth / 3);
  EXPECT_LT(painted.boundingRect().height(), kPlayfieldHeight / 8);
  EXPECT_EQ(shown(), win->render());

  // A picture that moves while hidden, and stays hidden, shows no change.
  const int repaints = win->repaints();
  ASSERT_FALSE(form.Imgoma[9].Visible);
  form.Imgoma[9].Left += 250;
  win->advanceToClock();
  EXPECT_TRUE(paint().isEmpty());
  EXPECT_EQ(win->repaints(), repaints);
}

// An event that changes a label and moves a picture shows whole or not at
// all: no screen with the picture moved and the label as it was.
TEST_F(RepaintTest, APictureAndALabelChangedTogetherShowTogether) {
  win->startAction()->trigger();
  paint();
  const QImage was = shown();
  Image& girder = form.Imgtaso[0];
  girder.Left = 3000;
  girder.Top = 4500;
  form.Lblscore2.Caption = " 123450";
  win->advanceToClock();
  EXPECT_EQ(shown(), was);
  EXPECT_FALSE(paint().isEmpty());
  const QImage now = shown();
  EXPECT_NE(now, was);
  EXPECT_EQ(now, win->render());
}

// A picture that shows right beside a label, with no label in its own
// place: the screen's pixel of margin around it reaches into the label's
// box, so the label is drawn over it again, not cut by the picture's copy.
TEST_F(RepaintTest, APictureBesideALabelLeavesTheLabelWhole) {
  const QRect title(200, 8, 257, 33);  // Lblotsikko: 3000, 120, 3855 x 495 twips
  ASSERT_TRUE(form.Lblotsikko.Visible);
  // A girder under the label's box, hidden by it; another one hidden.
  form.Imgtaso[0].Left = 3000;
  form.Imgtaso[0].Top = 120;
  form.Imgtaso[1].Visible = false;
  win->advanceToClock();
  paint();
  ASSERT_EQ(shown(), win->render());
  // The hidden girder moved to end one pixel left of the box, then shown.
  form.Imgtaso[1].Left = (title.left() - kPictureSize) * kTwipsPerPixel;
  form.Imgtaso[1].Top = title.top() * kTwipsPerPixel;
  win->advanceToClock();
  ASSERT_TRUE(paint().isEmpty());
  form.Imgtaso[1].Visible = true;
  win->advanceToClock();
  paint();
  EXPECT_EQ(shown(), win->render());
}

TEST_F(RepaintTest, AGameInPlayShowsWhatAFreshDrawingShows) {
  win->startAction()->trigger();
  // Walk right, then jump, then walk left, with the creatures and the lift
  // moving meanwhile: every step leaves what the screen shows equal to the
  // playfield drawn afresh.
  const struct {
    std::int64_t from;
    Qt::Key key;
    bool down;
  } keys[] = {{100, Qt::Key_Right, true},  {400, Qt::Key_Right, false}, {600, Qt::Key_Space, true},
              {900, Qt::Key_Space, false}, {1500, Qt::Key_Left, true},  {1700, Qt::Key_Left, false},
              {2000, Qt::Key_Down, true},  {2300, Qt::Key_Down, false}};
  std::size_t next = 0;
  int compared = 0;
  for (clock = 0; clock <= 6000; clock += 23) {
    while (next < std::size(keys) && keys[next].from <= clock) {
      if (keys[next].down) {
        QTest::keyPress(view, keys[next].key);
      } else {
        QTest::keyRelease(view, keys[next].key);
      }
      ++next;
    }
    win->advanceToClock();
    paint();
    if (clock % 5 == 0) {
      ASSERT_EQ(shown(), win->render()) << "at " << clock << " ms";
      ++compared;
    }
  }
  EXPECT_GT(compared, 40);
  EXPECT_GT(win->repaints(), 50);
}

}  // namespace
}  // namespace zorbin
