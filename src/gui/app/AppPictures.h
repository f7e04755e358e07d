#pragma once
// The application's own pictures, drawn rather than loaded: main icon, splash picture and the
// icons of the frame's commands.

#include <QIcon>
#include <QPixmap>

// The main icon (a globe with linked nodes).
QIcon AppIcon();
// The splash picture: name, version and the network motif.
QPixmap SplashPicture();
// The icon of a frame command: Save As 57604, Copy 57634, Send 57612, context help 57669;
// a null icon for any other id.
QIcon CommandIcon(unsigned commandId);
