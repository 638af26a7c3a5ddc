#pragma once
// What a place outside the map (a dock, a picker) offers a dragged token
// group: the token group layer manager asks every registered target while
// a layer is dragged. Each call answers whether the target took part; a
// target decides from the layer's position and the rules itself.
namespace kvapp {

class TokenGroupLayer;

class TokenGroupLayerDropTarget {
public:
    virtual ~TokenGroupLayerDropTarget() = default;
    // The layer moved over the target and it would accept it.
    virtual bool tokenGroupDidEnter(TokenGroupLayer* layer) = 0;
    // The layer left, or the drag ended elsewhere.
    virtual bool tokenGroupDidExit(TokenGroupLayer* layer) = 0;
    // True: the target took the layer (and did the action itself).
    virtual bool tokenGroupDidDrop(TokenGroupLayer* layer) = 0;
    virtual bool tokenGroupDidCancel(TokenGroupLayer* layer) = 0;
};

} // namespace kvapp
