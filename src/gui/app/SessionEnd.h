#pragma once
// The steps of the program's end that concern every window, not the main one alone: the main
// window takes them when the session ends without the user asking here (a termination signal,
// the desktop session's end).

namespace rb::gui {

// Gives every open question (the exit question, "Abort operation?", a file's overwrite question)
// the answer its Escape key gives, so that none holds the end up.
void AnswerOpenQuestions();

// Stops the running work of every window as Abort stops it, without the question, and waits for
// it, so that its files are removed or put in place before the program ends.
void AbortRunningWorkAndWait();

} // namespace rb::gui
