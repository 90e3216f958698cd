#!/usr/bin/env python3
"""The layer check over a small tree that breaks each rule once."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import layer_check  # noqa: E402

FIXTURE = os.path.join(HERE, "fixture")


class LayerCheck(unittest.TestCase):
    def problems(self):
        rules = layer_check.read_rules(os.path.join(FIXTURE, "layers.txt"))
        return layer_check.check(FIXTURE, rules, os.path.join(FIXTURE, "qtcore"))

    def test_reports_each_broken_rule_with_file_and_line(self):
        self.assertEqual(self.problems(), [
            "app/domain/orders/order_rules.h:3: app/domain is pure and may not include <QWidget>",
            "app/domain/orders/order_rules.h:4: app/domain is pure and may not include <qcoro/qcorotask.h>",
            "app/state/order_session.cpp:2: app/state may not include app/apps (a layer above it): "
            "app/apps/orders/order_screen.h",
            "app/unlisted/thing.h:1: its folder stands in no layer of the table",
        ])

    def test_exit_code_and_summary(self):
        rules = os.path.join(FIXTURE, "layers.txt")
        qtcore = os.path.join(FIXTURE, "qtcore")
        self.assertEqual(layer_check.main(["--root", FIXTURE, "--rules", rules, "--qtcore", qtcore]), 1)

    def test_test_sources_are_free(self):
        for path in ["app/state/order_session_test.cpp", "app/state/test/session_stage.cpp",
                     "app/apps/orders/page/order_page_shots.cpp", "app/platform/await_task_for_test.h",
                     "app/theme/test_store_look.h", "app/poslink2/channels/form_client_fixture.h",
                     "app/apps/orders/page/test/order_page_stage.h", "app/state/orders/order_session_bench.cpp"]:
            self.assertTrue(layer_check.is_test_source(path), path)
        for path in ["app/state/order_session.cpp", "app/apps/orders/latest.h", "app/widgets/contest_page.cpp"]:
            self.assertFalse(layer_check.is_test_source(path), path)

    def test_the_project_table_reads_and_orders_the_layers(self):
        rules = layer_check.read_rules(os.path.join(HERE, "layers.txt"))
        order = [rules.layer_of(p)[0] for p in ["app/main/x.cpp", "app/pages/x.h", "app/apps/kds/x.h",
                                                  "app/store/x.h", "app/shell/x.h", "app/widgets/x.h",
                                                  "app/services/kds/x.h", "app/state/x.h", "app/domain/x.h",
                                                  "app/platform/x.h", "app/utils/x.h", "common/x.h"]]
        self.assertEqual(order, sorted(order))
        self.assertEqual(len(set(order)), len(order))
        self.assertEqual(rules.layer_of("app/mixins/x.h")[0], rules.layer_of("app/shell/x.h")[0])
        self.assertTrue(rules.is_pure("app/domain/orders/x.h"))
        self.assertFalse(rules.is_pure("app/state/x.h"))

    def test_an_allow_without_a_reason_is_refused(self):
        path = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"layer_rules_{os.getpid()}.txt")
        with open(path, "w") as f:
            f.write("layer app/apps\nallow app/apps/x.cpp app/state/y.h\n")
        try:
            with self.assertRaises(ValueError):
                layer_check.read_rules(path)
        finally:
            os.remove(path)


if __name__ == "__main__":
    unittest.main()
