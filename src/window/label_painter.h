// The labels drawn over the frame, the one way every Qt front end draws
// them (the window, the exporter): an opaque black box, the caption at its
// top left in the label's colour, clipped to the box, in the first of the
// host's label families that is installed, at the label's weight.
#pragma once

#include <QFont>
#include <QPainter>
#include <QRegion>
#include <map>
#include <tuple>
#include <vector>

#include "host/host.h"

namespace zorbin {

// The labels' typeface by the host's rule: the first of its families that
// is installed, at `pixels`, the weight the label carries and its slant.
QFont label_font(int pixels, int weight, bool italic);

// The faces made so far, by size, weight and slant: a face is made once.
class LabelFonts {
 public:
  const QFont& face(const LabelView& label);

 private:
  std::map<std::tuple<int, int, bool>, QFont> fonts_;
};

// Paints `labels` (in playfield pixels, as the host gives them at scale 1)
// with `p`, whose transform takes playfield pixels to the device's: each
// label that reaches into `where`, in order.
void paint_labels(QPainter& p, const std::vector<LabelView>& labels, const QRegion& where,
                  LabelFonts& fonts);

}  // namespace zorbin
