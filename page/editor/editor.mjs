// SPDX-License-Identifier: MIT
// The page's code editor, bundled into editor.js by the page's build: CodeMirror with C++
// highlighting, line numbers and the usual keys, one editor a file. The page (ui/source.mjs)
// drives it through window.SourceEditor.
import { basicSetup } from 'codemirror';
import { cpp } from '@codemirror/lang-cpp';
import { HighlightStyle, indentUnit, syntaxHighlighting } from '@codemirror/language';
import { Compartment, EditorState, StateEffect, StateField, RangeSetBuilder } from '@codemirror/state';
import { Decoration, EditorView, WidgetType } from '@codemirror/view';
import { tags } from '@lezer/highlight';

// The callbacks the last event ran, each line marked with its callback's name and the order
// it ran in, that order shown after its first line; and the one chosen from the trace.
class Step extends WidgetType {
  constructor(step, name) {
    super();
    this.step = step;
    this.name = name;
  }
  eq(other) {
    return other.step === this.step && other.name === this.name;
  }
  toDOM() {
    const element = document.createElement('span');
    element.className = 'cm-step';
    element.textContent = String(this.step);
    element.title = `${this.name} ran ${['first', 'second', 'third'][this.step - 1] ??
      `${this.step}th`} for the last event`;
    return element;
  }
}
const setLit = StateEffect.define();
const lit = StateField.define({
  create: () => Decoration.none,
  update(set, transaction) {
    set = set.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (effect.is(setLit)) {
        const { doc } = transaction.state;
        const marks = [];
        for (const range of effect.value) {
          for (let number = range.from; number <= Math.min(range.to, doc.lines); number++) {
            const line = doc.line(number);
            marks.push(Decoration.line(range.shown ? { class: 'cm-shown' } : {
              class: 'cm-lit', attributes: { 'data-callback': range.name,
                'data-step': String(range.step) },
            }).range(line.from));
            if (number === range.from && !range.shown) {
              marks.push(Decoration.widget({ widget: new Step(range.step, range.name), side: 1 })
                .range(line.to));
            }
          }
        }
        set = Decoration.set(marks, true);
      }
    }
    return set;
  },
  provide: (field) => EditorView.decorations.from(field),
});

// The compiler's messages, each under the line it is about, until the text changes.
class Message extends WidgetType {
  constructor(error) {
    super();
    this.error = error;
  }
  eq(other) {
    return other.error.message === this.error.message && other.error.line === this.error.line;
  }
  toDOM() {
    const element = document.createElement('div');
    element.className = 'cm-build-error';
    element.dataset.line = String(this.error.line);
    element.textContent = `line ${this.error.line}` +
      (this.error.column ? `, column ${this.error.column}` : '') + `: ${this.error.message}`;
    return element;
  }
}
const setErrors = StateEffect.define();
const errors = StateField.define({
  create: () => Decoration.none,
  update(set, transaction) {
    if (transaction.docChanged) {
      set = Decoration.none;
    }
    for (const effect of transaction.effects) {
      if (effect.is(setErrors)) {
        const { doc } = transaction.state;
        const builder = new RangeSetBuilder();
        const number = (error) => Math.max(1, Math.min(error.line, doc.lines));
        const sorted = [...effect.value].sort((a, b) => number(a) - number(b));
        sorted.forEach((error, i) => {
          const line = doc.line(number(error));
          if (i === 0 || number(sorted[i - 1]) !== number(error)) {
            builder.add(line.from, line.from, Decoration.line({ class: 'cm-error-line' }));
          }
          builder.add(line.to, line.to, Decoration.widget({
            widget: new Message(error), block: true, side: 1,
          }));
        });
        set = builder.finish();
      }
    }
    return set;
  },
  provide: (field) => EditorView.decorations.from(field),
});

const theme = EditorView.theme({
  '&': { fontSize: '13px', backgroundColor: 'var(--panel)', color: 'var(--panel-text)' },
  '.cm-content': { fontFamily: 'ui-monospace, monospace', caretColor: 'var(--panel-text)' },
  '.cm-cursor': { borderLeftColor: 'var(--panel-text)' },
  '.cm-gutters': { backgroundColor: 'var(--panel)', color: 'var(--call)', border: 'none' },
  '.cm-activeLine, .cm-activeLineGutter': { backgroundColor: 'transparent' },
  '&.cm-focused .cm-activeLine': { backgroundColor: 'rgba(255, 255, 255, 0.05)' },
  '.cm-lit': { backgroundColor: 'var(--lit)' },
  '.cm-shown': { boxShadow: 'inset 3px 0 var(--event)' },
  '.cm-step': { marginLeft: '1em', padding: '0 0.45em', borderRadius: '0.7em',
    backgroundColor: '#c9a227', color: '#111', fontWeight: 'bold',
    fontFamily: 'system-ui, sans-serif' },
  '&.cm-editor .cm-line.cm-error-line': { backgroundColor: 'rgba(200, 40, 40, 0.35)' },
  '.cm-build-error': { color: '#ff9a9a', padding: '0 0 0 1em', whiteSpace: 'pre-wrap',
    fontFamily: 'system-ui, sans-serif' },
  '&.cm-focused .cm-selectionBackground, .cm-selectionBackground, ::selection':
    { backgroundColor: 'rgba(110, 168, 255, 0.35)' },
}, { dark: true });

// Colours for C++ that read on the panel's dark ground.
const highlight = HighlightStyle.define([
  { tag: [tags.keyword, tags.controlKeyword, tags.modifier], color: '#d7a0ff' },
  { tag: [tags.typeName, tags.className, tags.standard(tags.typeName)], color: '#ffd479' },
  { tag: [tags.string, tags.character], color: '#b5e08a' },
  { tag: [tags.number, tags.bool, tags.null], color: '#ffab70' },
  { tag: [tags.comment, tags.lineComment, tags.blockComment], color: '#8f9ba8', fontStyle: 'italic' },
  { tag: [tags.processingInstruction, tags.meta], color: '#7fd4ff' },
  { tag: [tags.function(tags.variableName), tags.macroName], color: '#8fb8ff' },
  { tag: [tags.operator, tags.punctuation], color: '#c9d1d9' },
]);

// The file's own indentation: a tab where its lines are indented with tabs, else the step in
// spaces that most of its lines take in from the line above; four spaces (the project's) where
// the file shows none. Lines that go on a comment (" * ") are no step.
function indentationOf(text) {
  const steps = new Map();
  let tabs = 0;
  let spaced = 0;
  let above = 0;
  for (const line of text.split('\n')) {
    const blank = /^[ \t]*/.exec(line)[0];
    if (blank === line || /^\s*\*/.test(line)) {
      continue;
    }
    if (blank.includes('\t')) {
      tabs += 1;
      continue;
    }
    spaced += blank.length > 0 ? 1 : 0;
    const step = blank.length - above;
    if (step > 0 && step <= 8) {
      steps.set(step, (steps.get(step) ?? 0) + 1);
    }
    above = blank.length;
  }
  if (tabs > spaced) {
    return '\t';
  }
  const [most] = [...steps].sort(([a, m], [b, n]) => n - m || a - b)[0] ?? [4];
  return ' '.repeat(most);
}

// One file's editor in `parent`; `changed` is called after each edit.
function create(parent, { name, text, readOnly, changed }) {
  const indentation = new Compartment();
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: text,
      extensions: [
        basicSetup,
        cpp(),
        indentation.of(indentUnit.of(indentationOf(text))),
        syntaxHighlighting(highlight),
        // The panel is narrow: long lines wrap rather than scroll the messages out of view.
        EditorView.lineWrapping,
        theme,
        lit,
        errors,
        EditorState.readOnly.of(readOnly),
        EditorView.editable.of(!readOnly),
        EditorView.contentAttributes.of({ 'aria-label': `src/${name}` }),
        EditorView.updateListener.of((update) => {
          if (update.docChanged) {
            changed?.();
          }
        }),
      ],
    }),
  });
  return {
    view,
    text: () => view.state.doc.toString(),
    // Replaces the text, as one edit that Undo takes back: only what differs, so that the
    // caret and the lines around it stay where they are. The indentation follows the new text.
    setText(value) {
      const old = view.state.doc.toString();
      if (value === old) {
        return;
      }
      let from = 0;
      while (from < old.length && from < value.length && old[from] === value[from]) {
        from++;
      }
      let end = 0;
      while (end < old.length - from && end < value.length - from &&
        old[old.length - 1 - end] === value[value.length - 1 - end]) {
        end++;
      }
      view.dispatch({
        changes: { from, to: old.length - end, insert: value.slice(from, value.length - end) },
        effects: indentation.reconfigure(indentUnit.of(indentationOf(value))),
      });
    },
    // The text's unit of indentation, as the editor indents with it.
    indentation: () => view.state.facet(indentUnit),
    showErrors(list) {
      view.dispatch({ effects: setErrors.of(list) });
    },
    // Where line `number` (numbered from 1) starts, in pixels below the editor's top, and
    // how tall it is.
    lineBox(number) {
      const line = view.state.doc.line(Math.max(1, Math.min(number, view.state.doc.lines)));
      const block = view.lineBlockAt(line.from);
      return { top: view.dom.offsetTop + view.documentPadding.top + block.top, height: block.height };
    },
    // The lines marked, numbered from 1, with the callback's name and its order on them.
    litLines() {
      const lines = [];
      view.state.field(lit).between(0, view.state.doc.length, (from, _, decoration) => {
        const attributes = decoration.spec.attributes;
        if (attributes) {
          lines.push([attributes['data-callback'], view.state.doc.lineAt(from).number,
            Number(attributes['data-step'])]);
        }
      });
      return lines;
    },
    // Marks each range's lines `from` to `to` (numbered from 1): with its callback `name` and
    // `step`, or as `shown`.
    light(ranges) {
      view.dispatch({ effects: setLit.of(ranges) });
    },
  };
}

window.SourceEditor = { create };
