#pragma once

#include <functional>

class MyDocumentWindow;

// The web alignment sheet as the document window knows it. The sheet lives in a library of its own, so that
// only the programs that link it load the browser engine: they install its maker here, and without one
// clustalW: stays disabled.
class WebAlignmentLink {
public:
    virtual ~WebAlignmentLink() = default;
    // clustalW: sends the shown rows and opens the sheet; false (after an alert) when nothing can be sent.
    virtual bool clustalW() = 0;
    // The document closes: the exchange ends, nothing is imported.
    virtual void cancelExchange() = 0;

    // Makes the sheet of a window, owned by the window.
    using Maker = std::function<WebAlignmentLink*(MyDocumentWindow* window)>;
    static void setMaker(Maker maker) { makerSlot() = std::move(maker); }
    static const Maker& maker() { return makerSlot(); }

private:
    static Maker& makerSlot() {
        static Maker maker;
        return maker;
    }
};
