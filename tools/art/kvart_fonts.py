"""Fonts: Debian's font files copied under the names the screens load."""
import os
import shutil

from kvart_common import SourceError, load_yaml, output_path


def generate(source_root, out_root):
    table = load_yaml(os.path.join(source_root, "assets", "fonts.yaml")).get("fonts")
    if not isinstance(table, dict) or not table:
        raise SourceError("assets/fonts.yaml: no fonts table")
    for name, installed in sorted(table.items()):
        if not os.path.isfile(installed):
            raise SourceError("font %s: %s is missing (install fonts-dejavu-core and fonts-liberation2)" % (name, installed))
        shutil.copyfile(installed, output_path(out_root, name))
    return len(table)
