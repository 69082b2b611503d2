// The pages' message boxes: caption and text looked up by key through the
// dialog layer's text lookup, asked through its replaceable prompts.
#pragma once

class QWidget;

// Returns the button pressed. An empty caption key gives an empty caption.
int PageMessageBox(QWidget* parent, const char* captionKey, const char* textKey, unsigned style);
