#pragma once
// A program asked to end from outside (SIGTERM from a session's end or a
// kill, SIGINT from a terminal, SIGHUP from a closed terminal) ends as it
// does from its own window: the event loops end, the code after them and the
// destructors run, and the temporary files go with them. A second request
// while it is ending ends the process at once.

// Installs the handlers; call once, with the application object made.
void EndEventLoopsOnEndRequests();
