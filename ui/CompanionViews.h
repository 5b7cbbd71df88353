#pragma once

#include <functional>

class AminoViewWindow;
class BioFunctions;
class MyDocument;
class MyViewWidget;
class NtViewSheet;
class QString;
class QWidget;
class WaveViewWindow;

// The document window's trace window, translation window and back-translation sheet: their
// launchers (waveView:, aminoView:, NtView:), the hand-over of the dictionary and the cursor, and
// their end with the window. The windows are children of the document window.
class CompanionViews {
public:
    // What the document window answers: its tiling, its menus, the translation window's status.
    struct Hooks {
        std::function<void()> setViews;
        std::function<void()> validateMenuItems;
        std::function<void(const QString&)> translationStatus;
    };
    CompanionViews(QWidget* window, MyDocument* document, MyViewWidget* myView, const BioFunctions* bio, Hooks hooks);

    void waveView();
    void aminoView();
    void NtView();

    // setFactorDicToClasses: the windows that exist take the dictionary.
    void setFactorDic();
    // The cursor timer's tick for the translation view, while its window is visible.
    void cursorTimer();
    bool traceWindowIsKey() const;
    bool traceWindowVisible() const;
    bool translationWindowVisible() const;
    // Closing the document window closes these with it.
    void closeWindows();

    WaveViewWindow* waveWindow() const { return m_waveWindow; }
    AminoViewWindow* aminoWindow() const { return m_aminoWindow; }
    NtViewSheet* ntView() const { return m_ntView; }

private:
    QWidget* m_window;
    MyDocument* m_document;
    MyViewWidget* m_myView;
    const BioFunctions* m_bio;
    Hooks m_hooks;
    WaveViewWindow* m_waveWindow = nullptr;
    AminoViewWindow* m_aminoWindow = nullptr;
    NtViewSheet* m_ntView = nullptr;
};
