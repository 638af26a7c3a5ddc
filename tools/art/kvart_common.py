"""What every generation step shares: reading the YAML sources with clear
errors, and writing outputs under the generated root only."""
import os

import yaml


class SourceError(Exception):
    """A source file is missing or malformed; the message names it."""


def load_yaml(path):
    try:
        with open(path, encoding="utf-8") as f:
            data = yaml.safe_load(f)
    except OSError as error:
        raise SourceError("%s: %s" % (path, error.strerror))
    except yaml.YAMLError as error:
        raise SourceError("%s: %s" % (path, error))
    if not isinstance(data, dict):
        raise SourceError("%s: expected a mapping at the top" % path)
    return data


def output_path(out_root, name):
    """The path of `name` under the root; refuses names that climb out."""
    root = os.path.realpath(out_root)
    path = os.path.realpath(os.path.join(root, name))
    if os.path.isabs(name) or not path.startswith(root + os.sep):
        raise SourceError("output name %r leaves the generated root" % name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def write_text(out_root, name, text):
    with open(output_path(out_root, name), "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
