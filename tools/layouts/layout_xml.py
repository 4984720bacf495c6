# A small writer for layout documents: one Parameter per widget, tab indentation, CRLF
# line ends, as the surface's layout files are kept.
from xml.sax.saxutils import quoteattr, escape

class Doc:
    def __init__(self):
        self.lines = ['<?xml version="1.0" encoding="utf-8"?>']
        self.depth = 0
    def comment(self, text):
        self.lines.append('\t' * self.depth + '<!-- ' + text + ' -->')
    def open(self, tag, attrs):
        self.lines.append('\t' * self.depth + '<' + tag + attrs_text(attrs) + '>')
        self.depth += 1
    def close(self, tag):
        self.depth -= 1
        self.lines.append('\t' * self.depth + '</' + tag + '>')
    def empty(self, tag, attrs):
        self.lines.append('\t' * self.depth + '<' + tag + attrs_text(attrs) + '/>')
    def text(self):
        return '\r\n'.join(self.lines) + '\r\n'

def attrs_text(attrs):
    return ''.join(' %s=%s' % (k, quoteattr(str(v))) for k, v in attrs.items() if v is not None)

class Layout:
    def __init__(self, name, code, w, h, tabheight=None):
        self.d = Doc()
        a = {'Name': name, 'Code': code, 'Width': w, 'Height': h}
        if tabheight is not None: a['TabHeight'] = tabheight
        self.d.open('Product', a)
        self.d.open('MainWindow', {})
        self.inpanel = False
    def panel(self, **a):
        if self.inpanel: self.d.close('Panel')
        self.d.open('Panel', a)
        self.inpanel = True
    def comment(self, t): self.d.comment(t)
    def p(self, ID, Type, x, y, w, h, label=None, child=None, items=None, columns=None,
          show=None, hide=None, text=None, **attrs):
        a = {}
        if ID: a['ID'] = ID
        a['Type'] = Type
        if label is not None: a['Label'] = label
        a['PosX'] = x; a['PosY'] = y; a['Width'] = w; a['Height'] = h
        a.update(attrs)
        body = child is not None or show is not None or hide is not None or text is not None
        if not body:
            self.d.empty('Parameter', a); return
        line = '\t' * self.d.depth + '<Parameter' + attrs_text(a) + '>'
        if text is not None and child is None and show is None and hide is None:
            self.d.lines.append(line + escape(text) + '</Parameter>'); return
        self.d.open('Parameter', a)
        if show is not None or hide is not None:
            r = {}
            if show is not None: r['ShowIf'] = show
            if hide is not None: r['HideIf'] = hide
            self.d.empty('Restriction', r)
        if child is not None:
            if items or columns:
                self.d.open(Type, child)
                for it in (items or []): self.d.empty('Item', it)
                for c in (columns or []): self.d.empty('Column', c)
                self.d.close(Type)
            else:
                self.d.empty(Type, child)
        if text is not None:
            self.d.lines.append('\t' * self.d.depth + escape(text))
        self.d.close('Parameter')
    def text(self):
        if self.inpanel: self.d.close('Panel')
        self.d.close('MainWindow'); self.d.close('Product')
        return self.d.text()
