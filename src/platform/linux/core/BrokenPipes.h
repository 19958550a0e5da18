#pragma once

namespace vantrel::platform {

// A write to a peer that went away (the X server at a logout, a socket or pipe closed at the other
// end) comes back to its caller as an error, which each connection already takes as the peer gone;
// by default the kernel's SIGPIPE would end the process first, without a word. Call once, early in
// main(). The handler does nothing, rather than ignoring the signal: an ignored signal stays
// ignored in the programs Vantrel starts, while exec puts a handled one back to its default.
void survivePeersGoingAway();

}  // namespace vantrel::platform
