#pragma once

class MyView;

// One undo step of an edit, opened at the first change: the snapshot is taken just before the
// document is first touched, so an edit that changes nothing takes no step and leaves the
// document unchanged. Without a document the view's tidy-up and layout still follow the edit.
class EditStep {
public:
    explicit EditStep(MyView& view) : m_view(view) {}
    EditStep(const EditStep&) = delete;
    EditStep& operator=(const EditStep&) = delete;

    // Call before every change of the document.
    void touch();
    // The edits join an undo step the caller opened: touch() takes no second snapshot.
    void joinOpenStep() { m_touched = true; }
    bool touched() const { return m_touched; }
    // Closes the step when it was opened (changeHadOccur); true when the document changed.
    bool finish();

private:
    MyView& m_view;
    bool m_touched = false;
    bool m_finished = false;
};
