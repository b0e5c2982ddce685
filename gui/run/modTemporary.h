// modTemporary: the run's temporary destination file, removed on every way out.
//
// CreateTemporary makes a new, empty file at Path, which must not exist yet,
// and registers it: from then until ForgetTemporary, a SIGINT, SIGTERM or
// SIGHUP removes the file, and the program then ends by that signal as it
// would have without the handler; a program that ends through exit()
// removes it as well. The handlers are installed by the first
// call; a signal the program was started with ignored (nohup) stays ignored.
// The signals are held back while the file is made and registered, so there
// is no moment at which it exists unregistered. One file is registered at a
// time: a run builds one destination. The errors and the normal end of a
// run remove the file themselves, then forget it.
#pragma once

#include <string>

// False, with errno set, when the file cannot be made (EEXIST: the name is taken).
bool CreateTemporary(const std::string& Path);
void ForgetTemporary();
