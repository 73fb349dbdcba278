/*
 * Paints the icon in code, once for each of five sizes, so that Qt can pick a sharp picture for
 * the place where it is shown.
 */
#include "app/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace korvane {

namespace {

// Coordinates are fractions of the size: at 64 pixels the margin is 2.56 and the square's side
// 58.88.
QPixmap Draw(int size) {
  QPixmap pixmap(size, size);
  // A new pixmap's contents are undefined; clearing it keeps the area outside the rounded corners
  // transparent.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(40, 44, 60));
  painter.drawRoundedRect(QRectF(0.04 * s, 0.04 * s, 0.92 * s, 0.92 * s), 0.18 * s, 0.18 * s);
  // A "K" in the red and blue of the game's two first teams.
  painter.setBrush(QColor(220, 40, 40));
  painter.drawRect(QRectF(0.24 * s, 0.2 * s, 0.14 * s, 0.6 * s));
  QPainterPath arms;
  arms.moveTo(0.38 * s, 0.5 * s);
  arms.lineTo(0.62 * s, 0.2 * s);
  arms.lineTo(0.8 * s, 0.2 * s);
  arms.lineTo(0.5 * s, 0.54 * s);
  arms.closeSubpath();
  painter.drawPath(arms);
  painter.setBrush(QColor(50, 110, 230));
  QPainterPath leg;
  leg.moveTo(0.46 * s, 0.5 * s);
  leg.lineTo(0.8 * s, 0.8 * s);
  leg.lineTo(0.62 * s, 0.8 * s);
  leg.lineTo(0.38 * s, 0.58 * s);
  leg.closeSubpath();
  painter.drawPath(leg);
  return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128}) icon.addPixmap(Draw(size));
  return icon;
}

}  // namespace korvane
