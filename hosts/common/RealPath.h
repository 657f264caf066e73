#pragma once

#include <string>
#include <string_view>

// The file a device path stands for on this machine, for messages that a
// person acts on: the device path resolved under the device root (and its
// mounts); where it cannot be resolved (it leads out through a link), the
// root joined with it, which is where the person would look.
std::string realPathText(std::string_view devicePath);
