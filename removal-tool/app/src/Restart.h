#pragma once

// Enables the shutdown privilege and restarts Windows at once (applications that do not
// close are not waited for). Reports nothing; the restart is attempted even when the
// privilege could not be enabled.
void RestartComputer();
