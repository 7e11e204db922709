#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>

// The program's own pictures, drawn in code so that nothing depends on files beside it.
namespace Artwork {

// The start page's built-in picture: a calm gradient with a delivery van and parcels.
QPixmap startBackground(const QSize& size);
// The statistics page background.
QPixmap statisticsBackground(const QSize& size);
// A toolbar icon: a rounded square in the colour with one glyph.
QIcon toolIcon(const QString& glyph, const QColor& colour);
// A statistics entry picture (61 × 57): a little chart, its style chosen by variant.
QPixmap chartPicture(int variant);

} // namespace Artwork
