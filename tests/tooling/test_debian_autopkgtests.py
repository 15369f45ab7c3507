#!/usr/bin/python3
"""The autopkgtests day-counts and today (packaging/debian/tests), run on a
stand-in quendal made of date(1): they pass it as it is, and fail it with
each fault that the installed program could have: a line end too many or
too few, a CR LF, a wrong exit status, a zone ignored, a count taken that
should be refused, a refusal on stderr. Each such fault is in the whole
output, not in its first line or its start."""
import concurrent.futures
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tooling  # noqa: E402

TESTS = tooling.ROOT / "packaging/debian/tests"

# date(1)'s stand-in for the program; FAULT, when set, names the one fault it has.
QUENDAL = r"""
fault=${FAULT:-}
[ "$fault" = utc ] && export TZ=UTC
# bash's own strftime, in TZ: no process of its own, as date(1) would be.
printf -v now '%(%s)T' -1
field() { printf -v "$1" "%($2)T" "${3:-$now}"; }
form() { field out "$1"; printf '%s' "$out"; [ "$fault" = date-line-end ] && echo; exit "${2:-0}"; }
# COUNT, the count that TEXT stands for; a failure where it is refused.
counted() {
  [[ $1 =~ ^[[:space:]]*([+-]?)([0-9]+)$ ]] || return 1
  local sign=${BASH_REMATCH[1]} digits=${BASH_REMATCH[2]}
  while [ ${#digits} -gt 1 ] && [ "${digits#0}" != "$digits" ]; do digits=${digits#0}; done
  [ ${#digits} -le 7 ] && [ "$digits" -le 2932896 ] || return 1
  [ "$sign" != - ] || [ "$digits" = 0 ] || return 1
  count=$digits
}
case ${1:-none} in
  none | /YMD | /ymd) form %Y-%m-%d ;;
  /YDM) form %Y-%d-%m ;;
  /DMY) form %d-%m-%Y ;;
  /DYM) form %d-%Y-%m ;;
  /MDY) form %m-%d-%Y ;;
  /MYD) form %m-%Y-%d ;;
  /Y) field year %Y; [ "$fault" = year-status ] && form %Y 0; form %Y $((10#$year % 256)) ;;
  /M) field month %-m; form %-m $((month % 256)) ;;
  /D) field day %-d; form %-d $((day % 256)) ;;
  /E)
    # The local date's midnight, taken as UTC.
    field offset %z
    sign=${offset%????} hours=${offset:1:2} minutes=${offset:3:2}
    days=$(((now $sign (10#$hours * 3600 + 10#$minutes * 60)) / 86400))
    printf '%s' "$days"
    [ "$fault" = count-line-end ] && echo
    exit $((days % 256)) ;;
  /ED)
    text=$2
    [ "$fault" = trailing-blank ] && text=${text% }
    if ! counted "$text"; then
      if [ "$fault" = refusal-on-stderr ]; then echo 'Value must be 0 ~ 2932896' >&2
      else echo 'Value must be 0 ~ 2932896'; fi
      exit 1
    fi
    export TZ=UTC
    field date %Y-%-m-%-d $((count * 86400))
    field packed %Y%m%d $((count * 86400))
    case $fault in
      no-line-end) printf '%s' "$date" ;;
      cr-lf) printf '%s\r\n' "$date" ;;
      *) echo "$date" ;;
    esac
    [ "$fault" = date-status ] && exit 0
    exit $((10#$packed % 256)) ;;
esac
exit 2
"""


class Autopkgtests(tooling.Work):
    def setUp(self):
        super().setUp()
        self.path = [tooling.stub(self.work / "bin", "quendal", QUENDAL).parent,
                     tooling.link_tools(self.work / "tools", "sh", "bash", "date")]

    def run_test(self, name, fault=""):
        return self.run_script(["sh", TESTS / name], path=self.path,
                               env={"FAULT": fault, "TZ": "UTC"}, cwd=self.work)

    # (the test, the faults it must fail)
    CASES = [
        ("day-counts", ["no-line-end", "cr-lf", "date-status", "trailing-blank", "refusal-on-stderr"]),
        ("today", ["date-line-end", "year-status", "utc", "count-line-end"]),
    ]

    def test_the_stand_in_passes(self):
        for name, _ in self.CASES:
            with self.subTest(name):
                result = self.run_test(name)
                self.assertEqual((result.returncode, result.stderr), (0, ""), result.stdout)
                self.assertNotIn("FAILED", result.stdout)

    def test_each_fault_fails(self):
        runs = [(name, fault) for name, faults in self.CASES for fault in faults]
        # Side by side: each run is a few seconds of date(1) calls.
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(runs)) as pool:
            results = list(pool.map(lambda run: self.run_test(*run), runs))
        for (name, fault), result in zip(runs, results):
            with self.subTest(name, fault=fault):
                self.assertNotEqual(result.returncode, 0, result.stdout)
                self.assertIn("FAILED", result.stdout)

if __name__ == "__main__":
    tooling.main()
