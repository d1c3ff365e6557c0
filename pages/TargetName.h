#pragma once

#include <QString>

#include <system_error>

// Why a digital name cannot become a page's file name. The name comes from
// the page, so it must not reach another folder, name the folder itself, or
// take the name the folder's index is written under. Archives move between
// Linux and Windows, so a name Windows cannot hold is refused on both.
enum class TargetNameError {
    NoName = 1, // the target would be the folder itself
    // ".", "..", a separator, a character Windows keeps out of names
    // (< > : " | ? * and the control characters), a trailing dot or blank,
    // or a device's name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9,
    // LPT0-9, COM and LPT with a superscript 1, 2 or 3) with any extension.
    NotAFileName,
    KeptForTheIndex, // "index.html", in any case
    // A hidden name of the program's working files (".moving-*", and
    // ".index.html-draft-*" of earlier versions), in any case: a page filed
    // under one would be named a leftover at every later fill.
    KeptForWorkingFiles,
};
std::error_code make_error_code(TargetNameError error);

template <> struct std::is_error_code_enum<TargetNameError> : std::true_type {};

// No error when the name may be a page's file name in a folder.
[[nodiscard]] std::error_code checkTargetName(const QString& name);
