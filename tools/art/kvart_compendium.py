"""The rules compendium: assets/compendium/<lang>.yaml turned into the pages
of the rules browser under "compendium/<RulesLanguage>/": one page per rule,
region and guide entry, one page per race and power of the component table
(assets/texts/<lang>/components.yaml) named by its class key, and the table
of contents of each section. Every page is well-formed XML as well as HTML.

A TOC entry's id is the page's anchor word (the key without "kvdm_" and
without the section's word "Rule", "Race", "Power" or "Guide"), which the
rules browser passes to the TOC page as fragment and query."""
import html
import os
import re

import kvart_texts
from kvart_common import SourceError, load_yaml, write_text

KEY = re.compile(r"^kvdm_[A-Za-z][A-Za-z0-9]*$")
LINK = re.compile(r"\[([^\]]+)\]\(([^)\s]+)\)")
EXTERNAL = re.compile(r"^https?://[A-Za-z0-9.-]+(/[A-Za-z0-9._~/%-]*)?$")
STYLE = ("body{background:#F2E6C9;color:#2A2118;font-family:'DejaVu Sans','Liberation Sans',sans-serif;"
         "font-size:17px;margin:14px}h1{font-size:24px;margin:0 0 10px 0}h2{font-size:19px;margin:14px 0 6px 0}"
         "a{color:#7A3B12}ul{margin:4px 0 4px 0}li{margin:4px 0}p{margin:0 0 10px 0}"
         ".pack{font-size:15px;color:#5C4A36}")
SECTION_WORDS = {"rules": "Rule", "guide": "Guide"}


def anchor(key, word):
    """The TOC anchor of a page key; empty when the key is not of that section."""
    if not key.lower().startswith("kvdm_") or not key.lower().endswith(word.lower()):
        return ""
    return key[len("kvdm_"):len(key) - len(word)]


def _inline(text, keys, where):
    """Escapes text and turns [words](target) into links after checking the target."""
    out, last = [], 0
    for match in LINK.finditer(text):
        words, target = match.group(1), match.group(2)
        if EXTERNAL.match(target):
            href = target
        elif target in keys:
            href = target + ".html"
        else:
            raise SourceError("%s: the link to %r leads to no page" % (where, target))
        out.append(html.escape(text[last:match.start()]))
        out.append('<a href="%s">%s</a>' % (html.escape(href), html.escape(words)))
        last = match.end()
    out.append(html.escape(text[last:]))
    return "".join(out)


def _body(text, keys, where):
    """Paragraphs and lists of the page markup."""
    blocks = []
    for block in re.split(r"\n\s*\n", (text or "").strip()):
        lines = [line.strip() for line in block.splitlines() if line.strip()]
        if not lines:
            continue
        if all(line.startswith("- ") for line in lines):
            items = "".join("<li>%s</li>" % _inline(line[2:], keys, where) for line in lines)
            blocks.append("<ul>%s</ul>" % items)
        else:
            blocks.append("<p>%s</p>" % _inline(" ".join(lines), keys, where))
    return "\n".join(blocks)


def _page(language, title, body):
    return ("<!DOCTYPE html>\n<html lang=\"%s\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>%s</title>\n"
            "<style>%s</style>\n</head>\n<body>\n<h1>%s</h1>\n%s\n</body>\n</html>\n") % (
                html.escape(language), html.escape(title), STYLE, html.escape(title), body)


def _toc(entries):
    """entries: (anchor, key, title); an entry without anchor gets no id."""
    items = []
    for word, key, title in entries:
        ident = ' id="%s"' % html.escape(word) if word else ""
        items.append('<li%s><a href="%s.html">%s</a></li>' % (ident, html.escape(key), html.escape(title)))
    return "<ul>%s</ul>" % "".join(items)


def _check_pages(where, pages):
    for page in pages or []:
        if not isinstance(page, dict) or set(page) != {"key", "title", "body"}:
            raise SourceError("%s: every page needs exactly a key, a title and a body" % where)
        if not KEY.match(str(page["key"])):
            raise SourceError("%s: %r is not a page key (kvdm_ and letters)" % (where, page["key"]))
    return pages or []


def _components(texts_folder, data, where):
    """(class name, name, rule, pack, details) of every race and power."""
    _strings, components = kvart_texts._read_language(texts_folder)
    details = data.get("components") or {}
    names = [c[0] for c in components]
    missing = [n for n in names if not isinstance(details.get(n), str) or not details.get(n)]
    extra = sorted(set(details) - set(names))
    if missing or extra:
        raise SourceError("%s: components without a text: %s; texts of unknown classes: %s" % (
            where, ", ".join(missing) or "none", ", ".join(extra) or "none"))
    return [(c[0], c[1], c[2], c[3], details[c[0]]) for c in components]


def _component_pages(language, titles, components, keys, kind, where):
    pages, entries, packs = {}, [], []
    heading = titles["race_heading" if kind == "Race" else "power_heading"]
    for class_name, name, rule, pack, details in components:
        if not class_name.endswith(kind):
            continue
        key = kvart_texts.class_key(class_name)
        pack_title = titles["packs"].get(pack)
        if not pack_title:
            raise SourceError("%s: the pack %s has no title" % (where, pack))
        body = "\n".join([
            '<p class="pack">%s &#8212; %s: %s</p>' % (html.escape(heading), html.escape(titles["from_pack"]),
                                                        html.escape(pack_title)),
            "<h2>%s</h2>" % html.escape(titles["ability"]), "<p>%s</p>" % html.escape(rule),
            "<h2>%s</h2>" % html.escape(titles["in_play"]), _body(details, keys, where + ": " + class_name)])
        pages[key] = _page(language, name, body)
        if pack not in packs:
            packs.append(pack)
        entries.append((pack, anchor(key, kind), key, name))
    toc = []
    for pack in packs:
        toc.append("<h2>%s</h2>" % html.escape(titles["packs"][pack]))
        toc.append(_toc([(a, k, n) for p, a, k, n in entries if p == pack]))
    return pages, "\n".join(toc)


def _language(source_root, language):
    where = "assets/compendium/%s.yaml" % language
    data = load_yaml(os.path.join(source_root, "assets", "compendium", language + ".yaml"))
    texts_folder = os.path.join(source_root, "assets", "texts", language)
    strings, _components_unused = kvart_texts._read_language(texts_folder)
    rules_language = dict(strings).get("RulesLanguage")
    titles = data.get("titles") or {}
    sections = {name: _check_pages(where, data.get(name)) for name in ("rules", "regions", "guide")}
    components = _components(texts_folder, data, where)
    keys = {p["key"] for pages in sections.values() for p in pages}
    keys |= {kvart_texts.class_key(c[0]) for c in components}
    keys |= {"toc_rules", "kvdm_Regions1", "toc_races", "toc_powers", "toc_guide"}
    for section, word in SECTION_WORDS.items():
        for page in sections[section]:
            if not anchor(page["key"], word):
                raise SourceError("%s: %s pages end in %s: %s" % (where, section, word, page["key"]))

    pages = {}
    for pages_of_section in sections.values():
        for page in pages_of_section:
            pages[page["key"]] = _page(rules_language, page["title"], _body(page["body"], keys,
                                                                              where + ": " + page["key"]))
    races, races_toc = _component_pages(rules_language, titles, components, keys, "Race", where)
    powers, powers_toc = _component_pages(rules_language, titles, components, keys, "Power", where)
    pages.update(races)
    pages.update(powers)

    def toc_of(section, word):
        return _toc([(anchor(p["key"], word), p["key"], p["title"]) for p in sections[section]])

    pages["toc_rules"] = _page(rules_language, titles["toc_rules"], toc_of("rules", "Rule"))
    pages["kvdm_Regions1"] = _page(rules_language, titles["kvdm_Regions1"],
                                   _toc([("", p["key"], p["title"]) for p in sections["regions"]]))
    pages["toc_races"] = _page(rules_language, titles["toc_races"],
                               "<p>%s</p>\n%s" % (html.escape(data["races_intro"].strip()), races_toc))
    pages["toc_powers"] = _page(rules_language, titles["toc_powers"],
                                "<p>%s</p>\n%s" % (html.escape(data["powers_intro"].strip()), powers_toc))
    pages["toc_guide"] = _page(rules_language, titles["toc_guide"], toc_of("guide", "Guide"))
    return rules_language, pages


def generate(source_root, out_root):
    count = 0
    folder = os.path.join(source_root, "assets", "compendium")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".yaml"):
            continue
        rules_language, pages = _language(source_root, name[:-len(".yaml")])
        for key, text in sorted(pages.items()):
            write_text(out_root, "compendium/%s/%s.html" % (rules_language, key), text)
            count += 1
    return count
