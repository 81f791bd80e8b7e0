#pragma once

// What marvane-cli says on standard error, the progress board and the
// password prompt aside: one line, "marvane-cli: " and the text in its shown
// form (SafeText), so that a warning is told apart from the terminal's lines
// and no byte in it drives the operator's terminal.

#include <exception>
#include <string>
#include <string_view>

// `text` is raw: it is shown through SafeText.
void PrintNotice(std::string_view text);
// `shown` is in its shown form already (ShownMessage).
void PrintShownNotice(std::string_view shown);

// The message of what was thrown in its shown form: SafeText of its text,
// unless a CCliError says it is composed so (EMessageForm::Shown).
std::string ShownMessage(const std::exception& error);
