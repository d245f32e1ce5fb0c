#!/usr/bin/env python3
"""check_html.py MESSAGE: checks an HTML summary message and prints what it shows.

MESSAGE is a file holding the message as composed (mail headers, then the
MIME parts), or an mbox whose last message is taken. The message must be
multipart/related with a text/html part and a PNG picture whose Content-ID
the page's IMG refers to. The page must be well formed: every element that
is opened is closed in order (void elements aside) and no character entity
is unknown. Exit status 1 names the first fault.

Printed (JSON): the subject header, the page title, the title row's colour,
the picture's file name, the header/value rows with the value cell's colour,
and the detail lines.
"""
import email
import email.policy
import html
import html.parser
import json
import mailbox
import sys

VOID = {"br", "img", "hr", "meta", "input", "link", "area", "base", "col", "param"}


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.stack = []
        self.faults = []
        self.title = ""
        self.title_colour = None
        self.rows = []
        self.lines = []
        self.images = []
        self.cell = None
        self.cells = []
        self.cell_attrs = []
        self.in_title = False
        self.in_detail_table = False
        self.tables = 0

    def handle_starttag(self, tag, attrs):
        if tag == "img":
            self.images.append(dict(attrs))
        if tag in VOID:
            return
        self.stack.append(tag)
        if tag == "title":
            self.in_title = True
        if tag == "table":
            self.tables += 1
        if tag == "tr":
            self.cells = []
            self.cell_attrs = []
        if tag in ("td", "th"):
            self.cell = ""
            self.cell_attrs.append(dict(attrs))
            if self.tables == 1 and self.title_colour is None and "bgcolor" in dict(attrs):
                self.title_colour = dict(attrs)["bgcolor"]

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.handle_endtag(tag)

    def handle_endtag(self, tag):
        if tag in VOID:
            self.faults.append("end tag of void element %s" % tag)
            return
        if not self.stack or self.stack[-1] != tag:
            self.faults.append("</%s> closes %s" % (tag, self.stack[-1] if self.stack else "nothing"))
            return
        self.stack.pop()
        if tag == "title":
            self.in_title = False
        if tag in ("td", "th"):
            self.cells.append(self.cell)
            self.cell = None
        if tag == "tr":
            if self.tables == 2 and len(self.cells) == 2:
                colour = self.cell_attrs[1].get("bgcolor")
                self.rows.append([self.cells[0], self.cells[1], colour])
            elif self.tables == 3 and len(self.cells) == 1 and self.cell_attrs[0].get("bgcolor") is None:
                if self.cells[0]:
                    self.lines.append(self.cells[0])

    def text(self, data):
        if self.in_title:
            self.title += data
        if self.cell is not None:
            self.cell += data

    def handle_data(self, data):
        self.text(data)

    def handle_entityref(self, name):
        if name not in ("amp", "lt", "gt", "quot", "nbsp"):
            self.faults.append("unknown entity &%s;" % name)
        self.text(html.unescape("&%s;" % name))

    def handle_charref(self, name):
        self.text(html.unescape("&#%s;" % name))


def main():
    raw = open(sys.argv[1], "rb").read()
    if raw.startswith(b"From "):
        box = mailbox.mbox(sys.argv[1])
        raw = box.get_bytes(len(box) - 1)
    message = email.message_from_bytes(raw, policy=email.policy.default)
    if message.get_content_type() != "multipart/related":
        sys.exit("not multipart/related: %s" % message.get_content_type())
    parts = list(message.iter_parts())
    pages = [p for p in parts if p.get_content_type() == "text/html"]
    pictures = [p for p in parts if p.get_content_type() == "image/png"]
    if len(pages) != 1 or len(pictures) != 1:
        sys.exit("want one page and one picture, got %s" % [p.get_content_type() for p in parts])
    picture = pictures[0]
    if not picture.get_content().startswith(b"\x89PNG\r\n\x1a\n"):
        sys.exit("the picture is no PNG")
    page = Page()
    page.feed(pages[0].get_content())
    page.close()
    if page.stack:
        page.faults.append("left open: %s" % page.stack)
    if page.faults:
        sys.exit("; ".join(page.faults))
    cid = "cid:" + picture["Content-ID"].strip("<>")
    if [i.get("src") for i in page.images] != [cid]:
        sys.exit("the page's picture is %s, the part is %s" % ([i.get("src") for i in page.images], cid))
    print(json.dumps({
        "subject": str(message["Subject"]),
        "title": page.title,
        "title_colour": page.title_colour,
        "picture": picture.get_filename(),
        "alt": page.images[0].get("alt"),
        "rows": page.rows,
        "lines": page.lines,
    }, indent=1))


main()
