#pragma once
// The application's own pictures, drawn rather than loaded: main icon, splash picture and the
// icons of the frame's commands.

#include <QIcon>
#include <QPainter>
#include <QPixmap>

// The main icon (a globe with linked nodes).
QIcon AppIcon();
// Paints the main icon's picture to fill `box`: the window's icon, and the desktop's icon files
// that the build draws from it.
void PaintAppIcon(QPainter& painter, const QRectF& box);
// The splash picture: name, version and the network motif.
QPixmap SplashPicture();
// The icon of a command: Save As 57604, Copy 57634, Send 57612, context help 57669, and the
// edit list's new 53000, delete 53001, up 53002 and down 53003; a null icon for any other id.
QIcon CommandIcon(unsigned commandId);
// Icon 170: a user tool whose program has no icon of its own.
QIcon UserToolIcon();
