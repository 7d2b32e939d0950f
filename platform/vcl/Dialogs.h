// Modal message boxes of our own: caption, optional error sign, text and an OK button.
#pragma once

#include <string>

namespace vcl {

// Shows `text` in a modal box captioned with the application title and returns when it is closed.
void ShowMessage(const std::string& text);

// The box behind ShowMessage and ShowException; with `error` it carries an error sign.
void MessageBox(const std::string& text, const std::string& caption, bool error);

} // namespace vcl
