// modLayout: window geometry from the design's twips, 15 to a pixel.
//
// Place puts a control at its place; a label or check box whose text needs
// more height with this platform's fonts grows downwards instead of being
// cut off.
#pragma once

#include <QWidget>

inline constexpr int TwipsPerPixel = 15;

inline int Px(int Twips) { return (Twips + TwipsPerPixel / 2) / TwipsPerPixel; }

inline void Place(QWidget* Control, int Left, int Top, int Width, int Height, bool Grow = false) {
    int height = Px(Height);
    if (Grow) {
        int needed = Control->heightForWidth(Px(Width));
        if (needed < 0) needed = Control->sizeHint().height();
        if (needed > height) height = needed;
    }
    Control->setGeometry(Px(Left), Px(Top), Px(Width), height);
}
