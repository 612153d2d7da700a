/*
 * Holds the two sets of label and note texts for the password form, chosen by whether it runs as
 * quillock's form or as the tray monitor's editor.
 */
#pragma once

namespace ql {

// The texts in which quillock's password form and the tray monitor's editor differ.
struct PasswordFormTexts {
    const char* service;
    const char* name;
    const char* confirm;
    const char* generate;
    const char* paste;
    const char* wait;
    const char* windowTitle;
    const char* intervalNote;
};

// The monitor's editor's texts when `monitorEditor`, else quillock's form's.
inline const PasswordFormTexts& FormTexts(bool monitorEditor) {
    // Both tables are static, so the returned reference stays valid for the whole run. An "&" in a
    // text marks the letter of its keyboard shortcut.
    static constexpr PasswordFormTexts kQuillock = {"&Service*:",
                                                    "&Name*:",
                                                    "&Confirm Password:",
                                                    "Gener&ate New Password",
                                                    "&Text/Keys to Send:",
                                                    "Wait Before &Sending:",
                                                    "&Locate Window Title:",
                                                    "Enter 0 to disable after first find."};
    // The monitor's texts are shorter forms of the same eight entries, in the same order.
    static constexpr PasswordFormTexts kMonitor = {"&Service:",       "&Name:",
                                                   "&Confirm:",       "Gener&ate",
                                                   "Keys to Send:",   "Wait Before &Send:",
                                                   "&Locate Window:", "0=disable after found"};
    return monitorEditor ? kMonitor : kQuillock;
}

}  // namespace ql
