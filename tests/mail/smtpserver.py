"""A mail server for the send tests, on 127.0.0.1 at a free port.

Arguments: certificate, key, output folder, user, password, and "starttls",
"implicit" or "nologin" (STARTTLS, but no login offered); optionally a
comma-separated list of recipients it refuses ("550 5.1.1 ..."). It requires TLS and,
but for "nologin", a login; each mail it accepts becomes
<n>.json in the output folder, read back by Python's own mail parser. It
prints "READY <port>" once it listens and stops when its input ends.
"""
import base64
import json
import logging
import os
import socket
import ssl
import sys
import warnings
from email import policy
from email.parser import BytesParser

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

cert, key, outdir, user, password, mode = sys.argv[1:7]
refused = [a.lower() for a in sys.argv[7].split(",")] if len(sys.argv) > 7 and sys.argv[7] else []


class Handler:
    def __init__(self):
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in refused:
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        message = BytesParser(policy=policy.default).parsebytes(envelope.original_content)
        body = message.get_body(preferencelist=("plain",))
        summary = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "authenticated": bool(session.authenticated),
            "tls": session.ssl is not None,
            "from": str(message["From"]),
            "to": str(message["To"]),
            "cc": str(message["Cc"] or ""),
            "subject": str(message["Subject"]),
            "has_sender": "Sender" in message,
            "headers": list(message.keys()),
            "body": body.get_content() if body is not None else None,
            "attachments": [
                {"filename": part.get_filename(),
                 "content": base64.b64encode(part.get_payload(decode=True)).decode("ascii")}
                for part in message.iter_attachments()
            ],
        }
        path = os.path.join(outdir, "%d.json" % self.count)
        with open(path + ".tmp", "w", encoding="utf-8") as out:
            json.dump(summary, out, ensure_ascii=False)
        os.replace(path + ".tmp", path)
        return "250 OK"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword)
          and auth_data.login == user.encode() and auth_data.password == password.encode())
    return AuthResult(success=ok, handled=False)


# Refused handshakes are what some tests want; their tracebacks are noise.
logging.getLogger("mail.log").setLevel(logging.CRITICAL)
context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(cert, key)
probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()
options = dict(hostname="127.0.0.1", port=port, authenticator=authenticator, auth_required=True)
if mode == "nologin":
    options = dict(hostname="127.0.0.1", port=port, tls_context=context, require_starttls=True,
                   auth_exclude_mechanism=["LOGIN", "PLAIN"])
elif mode == "implicit":
    # The whole connection is TLS; aiosmtpd only counts STARTTLS as such.
    warnings.filterwarnings("ignore", message="Requiring AUTH while not requiring TLS")
    options.update(ssl_context=context, auth_require_tls=False)
else:
    options.update(tls_context=context, require_starttls=True)
controller = Controller(Handler(), **options)
controller.start()
print("READY %d" % port, flush=True)
sys.stdin.read()
controller.stop()
