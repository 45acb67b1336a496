#pragma once

// Billing's page builder: builds the pages of billing into the window's tab
// pages and registers them. A new billing page is added here.

namespace zav::ui {
class PageHost;
class PageHooks;
}  // namespace zav::ui

namespace zav::billing {

// The invoice page on the report's tab page `TBS_Rechnung`.
void BuildBillingPages(ui::PageHost& host, ui::PageHooks& hooks);

}  // namespace zav::billing
