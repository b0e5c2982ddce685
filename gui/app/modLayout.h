// modLayout: window geometry from the design's twips, 15 to a pixel.
//
// Place puts a control at its place; a label or check box whose text needs
// more height with this platform's fonts grows downwards instead of being
// cut off.
//
// GeometryText gives a window's place as "x y width height";
// RestoreGeometry puts a window there again when the text is one and the
// place still lies on a screen, and otherwise leaves the window as it is.
#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <sstream>
#include <string>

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

inline std::string GeometryText(const QWidget& Window) {
    const QRect place = Window.geometry();
    return std::to_string(place.x()) + " " + std::to_string(place.y()) + " " + std::to_string(place.width()) + " " +
           std::to_string(place.height());
}

inline bool RestoreGeometry(QWidget& Window, const std::string& Text) {
    std::istringstream in(Text);
    int x = 0, y = 0, width = 0, height = 0;
    if (!(in >> x >> y >> width >> height) || width <= 0 || height <= 0 || width > 30000 || height > 30000) return false;
    const QRect place(x, y, width, height);
    // A window left on a screen that is gone comes back at its first place.
    bool onScreen = false;
    for (const QScreen* screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersects(place);
    Window.resize(width, height);
    if (onScreen) Window.move(x, y);
    return true;
}
