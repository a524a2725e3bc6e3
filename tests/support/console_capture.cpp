/*
 * Points the console at the member text, and away again before that string is destroyed.
 */
#include "support/console_capture.h"

#include "base/console.h"
#include "base/message_log.h"

ConsoleCapture::ConsoleCapture()
{
    discard_message_log();
    set_console_capture(&text);
}

ConsoleCapture::~ConsoleCapture()
{
    set_console_capture(nullptr);
    discard_message_log();
}
