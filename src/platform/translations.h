#pragma once

// Qt's own dialogs (file, print, page setup, font, colour) and standard buttons in Chinese,
// and Chinese as the default locale for dates and numbers. Safe to call more than once.
namespace Translations {
// True when Qt's Chinese translation was found and installed.
bool install();
} // namespace Translations
