"""A scratch tree made a git repository of one commit, for the checks that
clone the tree that they live in."""
import subprocess

AUTHOR = ["-c", "user.name=Test", "-c", "user.email=test@example.invalid", "-c",
          "commit.gpgsign=false"]


def commit(tree):
    """TREE as a repository whose one commit holds all of it; its hash."""
    git = ["git", "-C", str(tree), *AUTHOR]
    subprocess.run(["git", "init", "-q", str(tree)], check=True)
    subprocess.run([*git, "add", "."], check=True)
    subprocess.run([*git, "commit", "-q", "-m", "scratch"], check=True)
    return subprocess.run([*git, "rev-parse", "HEAD"], capture_output=True, text=True,
                          check=True).stdout.strip()


def last_byte_changed(data):
    """DATA of the same size with its last byte another."""
    return data[:-1] + bytes([data[-1] ^ 1])
