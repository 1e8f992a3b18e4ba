// Message boxes: the Prompter of the rules over QMessageBox.
#pragma once

#include "services.h"

// The application's standard caption (the executable's name).
inline constexpr const char* kStandardCaption = "Tarnwick";

// True from just before a message box is built until it is gone: the game
// stands still meanwhile, also for the events of its opening and closing.
bool MessageBoxRunning();

class MessageBoxPrompter final : public Prompter {
 public:
  void Inform(const std::string& text, PromptIcon icon, const std::string& caption) override;
  PromptAnswer Ask(const std::string& text, const std::string& caption, PromptIcon icon,
                   PromptButtons buttons) override;
};
