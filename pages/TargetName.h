#pragma once

#include <QString>

#include <system_error>

// Why a digital name cannot become a page's file name. The name comes from
// the page, so it must not reach another folder, name the folder itself, or
// take the name the folder's index is written under.
enum class TargetNameError {
    NoName = 1,      // the target would be the folder itself
    NotAFileName,    // ".", "..", a separator or a 0 character in it
    KeptForTheIndex, // "index.html", in any case
};
std::error_code make_error_code(TargetNameError error);

template <> struct std::is_error_code_enum<TargetNameError> : std::true_type {};

// No error when the name may be a page's file name in a folder.
[[nodiscard]] std::error_code checkTargetName(const QString& name);
