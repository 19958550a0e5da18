/*
 * Installs an empty SIGPIPE handler for the whole process; SA_RESTART lets interrupted calls that
 * support it resume.
 */
#include "platform/linux/core/BrokenPipes.h"

#include <csignal>

namespace vantrel::platform {
namespace {

void onBrokenPipe(int) {}

}  // namespace

void survivePeersGoingAway() {
    struct sigaction action {};
    action.sa_handler = onBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace vantrel::platform
