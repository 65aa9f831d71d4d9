#pragma once

#include <QProxyStyle>

// The desktop's style, with painted overflow arrows for menu bars and toolbars. The style's own
// arrows are image files; reading any image file makes Qt first look through every image format
// plugin, which cost each start of the program a few milliseconds for a button seldom shown.
class ApplicationStyle : public QProxyStyle {
public:
    // Takes the style the application has now as its base.
    static void install();

    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr) const override;
};
