#include "mailpages.h"

#include "mail/mailpage.h"
#include "platform/ui/pagehost.h"

#include <QBoxLayout>

namespace zav::mail {

void BuildMailPages(ui::PageHost& host, ui::PageHooks& /*hooks*/)
{
    auto* page = new MailPage(host.session(), host.dialogs());
    page->setWaitNotice(host.waitNotice());
    // Above what other pages put on "Email" (the workshop's inquiry button).
    if (auto* email = qobject_cast<QBoxLayout*>(host.page(QStringLiteral("Email"))->layout()))
        email->insertWidget(0, page, 1);
}

}  // namespace zav::mail
