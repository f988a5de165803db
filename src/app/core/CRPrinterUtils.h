#pragma once

#include "platform/base/Value.h"

// Printing through the device's print panel (svc::PrintInteractionController).
class CRPrinterUtils {
  public:
    // The device offers its print panel.
    static bool printerAvailable();
    // Hands the item (document or picture bytes, or a file's address) to the shared print panel
    // with the page range shown and presents it animated; a panel that ends unprinted with an
    // error logs "Print error: ...". Nothing happens where printing is not available.
    static void print(const base::Value& printingItem);
};
