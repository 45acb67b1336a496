#pragma once

// The page builder of document generation: its pages on the window's tab
// pages, registered in the page hooks.

namespace zav::ui {
class PageHost;
class PageHooks;
}  // namespace zav::ui

namespace zav::documents {

// "Text-Bausteine" (`TBS_TextBlock`) in the page control `PageControl9` of the
// page "Texte" (made there when no other builder made it first).
void BuildDocumentPages(ui::PageHost& host, ui::PageHooks& hooks);

}  // namespace zav::documents
