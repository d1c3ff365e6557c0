#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks of the window at start: each value set as if
// typed, each box ticked as if clicked. A shortcut holds them; the program
// stores nothing.
struct StartOptions {
    std::optional<QString> forumNumber; // digits, the blanks around them left out
    std::optional<QString>
        sourceFolder; // an existing folder as given, with the system's separators
    std::optional<QString> archiveFolder; // the same
    bool rename = false;
    bool move = false;
    bool watch = false; // only when nothing on the line was bad
};

// The command line read: whether it asks for the window or only for a text,
// the good values, and one line for each bad value or unknown option, naming it.
struct StartCommand {
    enum class Request { Window, Help, Version };
    Request request = Request::Window;
    StartOptions options;
    QStringList problems;
};

// Reads the program's arguments, its own name first, as
// QCoreApplication::arguments() gives them. Folders are looked up on disk;
// nothing else is touched.
[[nodiscard]] StartCommand ParseStartCommand(const QStringList& arguments);

// What --help shows: the usage, every option and an example, in Russian.
[[nodiscard]] QString StartHelpText();
// What --version shows: the program's name, title and version.
[[nodiscard]] QString StartVersionText();
